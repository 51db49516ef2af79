<?xml version="1.0" encoding="UTF-8"?>
<tileset name="shared" tilewidth="32" tileheight="32" spacing="0" margin="0">
 <image source="../tiles_ortho.png" width="128" height="64"/>
 <tile id="1">
  <properties>
   <property name="from" value="tsx"/>
  </properties>
 </tile>
</tileset>

// Resource lookup: relative names resolve against the bundle's resource
// directory, and on screens of content scale 2 an existing "@2x" variant of a
// file is preferred.
#pragma once

#include <string>

class NSDictionary;

class CCFileUtils {
public:
    // Class set-up; safe to call more than once.
    static void initialize();
    // The "@2x" variant of the path when the content scale factor is 2 and that
    // file exists; else the path unchanged.
    static std::string getDoubleResolutionImage(const std::string& path);
    // Absolute paths as they are; relative ones from the resource directory
    // when the file is there, else as given; then the "@2x" choice above.
    static std::string fullPathFromRelativePath(const std::string& relPath);
    // The dictionary a resource's property list holds (autoreleased); null,
    // with the file named once in the log when it is there but is not one.
    static NSDictionary* dictionaryWithContentsOfFile(const std::string& fullPath);

    CCFileUtils() = delete;
};

// With content scale 2, every "@2x" removed from the last path component
// (one cache key for a file and its variant); otherwise the path unchanged.
std::string ccRemoveHDSuffixFromFile(const std::string& path);

// Path helpers with the platform's string semantics (extension only in the
// last component; trailing slashes ignored).
std::string ccLastPathComponent(const std::string& path);
std::string ccDeletingLastPathComponent(const std::string& path);
std::string ccPathExtension(const std::string& path);
std::string ccDeletingPathExtension(const std::string& path);
bool ccFileExists(const std::string& path);

// Text labels a scene can show one at a time. Labels are addressed by their
// position in the list, which is also their tag.
#pragma once

#include <string>
#include <vector>

#include "engine/labels/CCLabelTTF.h"
#include "host/foundation/NSObject.h"
#include "host/quartz/CGGeometry.h"

class MessageDisplay : public NSObject {
public:
    static MessageDisplay* alloc_init();  // owned by the caller
    virtual bool init();

    // A hidden white label at z 150 on the node, appended to the list.
    void displayTheMessage(CCNode* node, int index, const std::string& text, CGPoint pos, CGSize size);
    // Shows the label at that position and hides every other one.
    void ViewMessage(int position);
    void HideMessage(int position);
    void HideAllMessage();
    // Orange for the label at that position, black for the rest.
    void ChangeTheLabelColor(int position);
    // Removes the label made last from its node and from the list.
    void destroyTheMessage();

    CCNode* onscene() const { return m_pOnscene; }
    CCLabelTTF* label() const { return m_pLabel; }
    size_t count() const { return m_levelsArray.size(); }
    CCLabelTTF* labelAt(size_t position) const;

protected:
    ~MessageDisplay() override;

private:
    CCNode* m_pOnscene = nullptr;    // not owned
    CCLabelTTF* m_pLabel = nullptr;  // held by the list
    std::vector<Ref<CCLabelTTF>> m_levelsArray;
};

/*
 * Keeps a list of hidden text labels it adds to scene nodes, and shows, hides, recolours or
 * removes them by list position. The list holds a reference to each label, so a label stays alive
 * after leaving its node until it is erased.
 */
#include "Classes/Customs/MessageDisplay.h"

#include "host/uikit/UIDevice.h"

MessageDisplay* MessageDisplay::alloc_init() {
    return lqAllocInit<MessageDisplay>([](MessageDisplay* m) { return m->init(); });
}

bool MessageDisplay::init() {
    m_levelsArray.clear();
    return true;
}

MessageDisplay::~MessageDisplay() { m_levelsArray.clear(); }

CCLabelTTF* MessageDisplay::labelAt(size_t position) const {
    return position < m_levelsArray.size() ? m_levelsArray[position].get() : nullptr;
}

void MessageDisplay::displayTheMessage(CCNode* node, int index, const std::string& text, CGPoint pos, CGSize size) {
    // The pad idiom gets 25 points, anything else 14.
    float fontSize = UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad ? 25 : 14;
    CCLabelTTF* label = CCLabelTTF::labelWithString(text, size, CCTextAlignmentLeft, "AppleGothic", fontSize);
    if (!label) return;
    label->setPosition(pos);
    label->setTag(index);
    label->setColor(_ccColor3B{255, 255, 255});
    label->setVisible(false);
    // With no node the label is still appended, so positions keep counting.
    if (node) node->addChild(label, 150);
    m_levelsArray.emplace_back(label);
    m_pLabel = label;
    m_pOnscene = node;
}

void MessageDisplay::ViewMessage(int position) {
    // A negative or out-of-range position hides all; ViewMessage(1) on three labels shows only the
    // second.
    for (size_t i = 0; i < m_levelsArray.size(); ++i)
        m_levelsArray[i]->setVisible(position >= 0 && i == static_cast<size_t>(position));
}

void MessageDisplay::HideMessage(int position) {
    if (position < 0) return;
    if (CCLabelTTF* l = labelAt(static_cast<size_t>(position))) l->setVisible(false);
}

void MessageDisplay::HideAllMessage() {
    for (auto& l : m_levelsArray) l->setVisible(false);
}

void MessageDisplay::ChangeTheLabelColor(int position) {
    for (size_t i = 0; i < m_levelsArray.size(); ++i) {
        bool hit = position >= 0 && i == static_cast<size_t>(position);
        m_levelsArray[i]->setColor(hit ? _ccColor3B{255, 127, 0} : _ccColor3B{0, 0, 0});
    }
}

void MessageDisplay::destroyTheMessage() {
    if (!m_pLabel) return;
    // Keeps the label alive through removal and erase. m_pLabel is always the list's last entry,
    // so no other position shifts.
    Ref<CCLabelTTF> keep(m_pLabel);
    m_pLabel->removeFromParentAndCleanup(true);
    for (auto it = m_levelsArray.begin(); it != m_levelsArray.end(); ++it) {
        if (it->get() == m_pLabel) {
            m_levelsArray.erase(it);
            break;
        }
    }
    m_pLabel = nullptr;
}

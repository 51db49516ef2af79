// The page curl: the sheet rolls up as a cone around an apex that moves down
// and away over the run, lifted above whatever lies beneath it.
#pragma once

#include "engine/effects/CCActionGrid.h"

class CCPageTurn3D : public CCGrid3DAction {
    CC_ACTION_CLASS(CCPageTurn3D)
public:
    template <class T = CCPageTurn3D>
    static T* actionWithSize(ccGridSize gridSize, ccTime d) {
        return CCGridAction::actionWithSize<T>(gridSize, d);
    }

    void update(ccTime t) override;

protected:
    ~CCPageTurn3D() override = default;
};

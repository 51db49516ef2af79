// Mouse and key events pushed into SDL's queue, as a user's hand would make them.
#pragma once

#include <SDL.h>

inline void pushMouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        e.button.clicks = 1;
    }
    SDL_PushEvent(&e);
}

// A key event that leaves the modifier keys as given (Alt, Shift, ...): the
// window backend reads them from the last key event in the queue.
inline void pushModifiers(Uint16 mods) {
    SDL_Event e{};
    e.type = mods ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = mods ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = SDL_SCANCODE_LALT;
    e.key.keysym.sym = SDLK_LALT;
    e.key.keysym.mod = mods;
    SDL_PushEvent(&e);
}

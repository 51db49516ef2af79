#!/usr/bin/env python3
"""Writes a touch script: one whole game on a device profile, as a player plays it.

Close the launch advertisement, open the tournaments, play one, roll all seven
stages, answer the dialog with Yes, smoke the cigarette down, wait for the
tournament's end to bring the main menu back and close its advertisement.

Besides the touches, the file carries lines the demo and its test read:
    #@ capture FRAME NAME     a frame worth keeping, and what it shows
    #@ frames N               how long the run must last
    #@ expect KEY VALUE       a stored setting the game must end with

The expected times follow the game's rules: a play scene's clock counts the
frames it draws from the refresh of its first touch; the rolling clock stops
on the step that finishes the roll, the smoking one on the step that burns the
last of the cigarette (1.5 points for each third slow step in a row, 306 in all).

Run it again after changing it, once per script (phone-retina has the phone's
points and plays game.touch):
    python3 demo/make_game_script.py > demo/game.touch
    python3 demo/make_game_script.py phone-wide > demo/game-phone-wide.touch
    python3 demo/make_game_script.py tablet > demo/game-tablet.touch
"""

import sys

# Screen in points (landscape) and the game's layout: a design point (X, Y)
# of the 480 x 320 screen stands at (X*s + oX, Y*s + oY).
PROFILES = {
    "phone": dict(w=480, h=320, s=1, ox=0, oy=0),
    "phone-retina": dict(w=480, h=320, s=1, ox=0, oy=0),
    "phone-wide": dict(w=568, h=320, s=1, ox=0, oy=0),
    "tablet": dict(w=1024, h=768, s=2, ox=32, oy=64),
}
profile = sys.argv[1] if len(sys.argv) > 1 else "phone"
P = PROFILES[profile]
W, H, S, OX, OY = P["w"], P["h"], P["s"], P["ox"], P["oy"]
WIDE = W == 568


def view(x, y):
    """A design point in view axes (y down, as the rolling scene's regions)."""
    return (x * S + OX, y * S + OY)


# The rolling pictures stand centred on the screen's width, 44 points right of
# the design place on the wide phone (0 elsewhere); what they show, the regions
# that take the gestures there and the hints over them go with them.
PICTURE_DX = W / 2 - (240 * S + OX)


def on_picture(x, y):
    """A design point of a rolling picture in view axes, where the picture draws it."""
    x, y = view(x, y)
    return (x + PICTURE_DX, y)


def engine(x, y):
    """A design point in engine axes (y up, as the nodes), where a finger touches it."""
    return (x * S + OX, H - (y * S + OY))


lines = []
frame = 1


def at(f):
    global frame
    assert f >= frame, (f, frame)
    frame = f


def wait(n):
    global frame
    frame += n


def ev(phase, finger, x, y):
    lines.append(f"{frame} {phase} {finger} {x:g} {y:g}")


def tap(x, y, what):
    lines.append(f"# {what}")
    ev("began", 0, x, y)
    wait(2)
    ev("ended", 0, x, y)


def note(text):
    lines.append(f"#@ {text}")


# Window points, origin top left. The service screens' buttons keep their
# place from the right edge, the alerts theirs from the centre.
AD_CLOSE = (W - 48, 22)
ROLL_BUTTON = (W / 4, H - (160 * S + OY))
PLAY_FIRST_OFFER = (W - 48, 117)
ALERT_OK = (W / 2, H / 2 + 22)  # the one button of either guide alert
YES = engine(216.55 if WIDE else 183, 116)
MARK_HOME = engine(132, 40)
MARK_END = 324 * S + OX

at(45)
tap(*AD_CLOSE, "the launch advertisement: Close")
wait(30)
note(f"capture {frame} main menu")
wait(10)
tap(*ROLL_BUTTON, "Roll opens the tournaments")
wait(30)
tap(*PLAY_FIRST_OFFER, "Play the tournament on offer")
wait(70)  # the fade, the scene's start wait and its guide
tap(*ALERT_OK, "the rolling guide: OK")
wait(20)


def gesture(fingers, steps, dx, dy, every=2):
    """Fingers begin together at design points of the picture, move together
    by (dx, dy) window points (the step limits are not scaled) `steps` times,
    lift."""
    fingers = [on_picture(x, y) for x, y in fingers]
    for i, (x, y) in enumerate(fingers):
        ev("began", i + 1, x, y)
    points = list(fingers)
    for _ in range(steps):
        wait(every)
        points = [(x + (dx if i == 0 or len(points) == 1 else -dx), y + dy) for i, (x, y) in enumerate(points)]
        for i, (x, y) in enumerate(points):
            ev("moved", i + 1, x, y)
    wait(every)
    for i, (x, y) in enumerate(points):
        ev("ended", i + 1, x, y)


# Each step of each finger shows the next picture: 8, 19, 24, 11, 12, 7 and
# 9 pictures, then one step more finishes the roll.
stages = [
    ("1 pinch the ends", [(60, 200), (420, 200)], 4, 10, 0),
    ("2 slide it down", [(150, 110), (330, 110)], 10, 0, 10),
    ("3 roll it up", [(150, 250), (330, 250)], 12, 0, -10),
    ("4 lick it", [(40, 130)], 11, 15, 0),
    ("5 lick it", [(250, 130)], 12, 15, 0),
    ("6 twist the end", [(40, 90)], 7, 0, 10),
    ("7 twist the other end", [(450, 90)], 10, 0, 8),
]
roll_start = None
for name, fingers, steps, dx, dy in stages:
    lines.append(f"# stage {name}")
    if roll_start is None:
        roll_start = frame
    gesture(fingers, steps, dx, dy)
    note(f"capture {frame - 4} stage {name}")
    roll_end = frame - 2  # the last step
    wait(12)
roll_time = roll_end - roll_start

wait(20)
note(f"capture {frame} the dialog")
wait(10)
tap(*YES, "Yes: on to smoking")
wait(80)  # the fade and the smoking guide
tap(*ALERT_OK, "the smoking guide: OK")
wait(20)

# Slow drags of one point a frame from the mark's home to the right end, the
# fire lit by the first step of each, until the cigarette is burnt down.
burnt = 0.0
smoke_start = frame
smoke_end = None
drag = 0
while smoke_end is None:
    drag += 1
    lines.append(f"# smoke, drag {drag}")
    x, y = MARK_HOME
    ev("began", 1, x, y)
    run = 0  # slow steps in a row after the first
    while x < MARK_END - 2 and smoke_end is None:
        wait(1)
        x += 1
        ev("moved", 1, x, y)
        if x > MARK_HOME[0] + 1:
            run += 1
            if run % 3 == 0:
                burnt += 1.5
                if burnt >= 306:
                    smoke_end = frame
        if drag == 2 and x == MARK_HOME[0] + 100:
            note(f"capture {frame} smoking")
    wait(1)
    ev("ended", 1, x, y)
    wait(2)
smoke_time = smoke_end - smoke_start

wait(30)
note(f"capture {frame} the score notice")
wait(200)  # the tournament's results delay brings the menu and its advertisement back
tap(*AD_CLOSE, "the advertisement again: Close")
wait(40)
note(f"capture {frame} back at the main menu")
note(f"frames {frame}")

note(f"expect Roll Score {roll_time}")
note(f"expect High Roll Score {roll_time}")
note(f"expect Smoke Score {smoke_time}")
note(f"expect High Smoke Score {smoke_time}")
note(f"expect Roll Smoke Score {roll_time + smoke_time}")
note(f"expect High Roll Smoke Score {roll_time + smoke_time}")

print(f"# One whole game on the {profile} profile (made by make_game_script.py: edit that, not this).")
print("# frame phase finger x y, window points, origin top left.")
print("\n".join(lines))

"""The looks of tools/scenery.py: per theme, the sky, the light, the land's colours and what stands on it."""
from __future__ import annotations

from dataclasses import dataclass

from scenery_maths import col


# ----------------------------------------------------------------------------------------------- looks
@dataclass
class Look:
    name: str
    sky: dict
    ambient: tuple
    fog: dict
    sun: dict
    land: tuple  # the ground's colour and a second one it is blended with
    land_alt: tuple
    cliff: tuple
    land_texture: str = "grain"
    far: tuple = (0.45, 0.5, 0.6)  # distant mountains
    far_alt: tuple = (0.5, 0.55, 0.62)
    peak: tuple = (0.95, 0.96, 1.0)
    peak_above: float = 1.0e5
    mountains: str = "peaks"  # peaks, mesas, dunes, none
    mountain_height: float = 30.0
    hills: float = 4.0  # how high the land behind the road rises
    front: str = "follow"  # follow the track, or a flat "floor" / "water" in front of it
    back: str = "follow"
    drop: float = 0.25  # how far under the road the land beside it lies
    water: tuple | None = None  # the sea's colour (with its alpha)
    water_side: str = ""  # front, back or both: where the sea is
    bed: tuple = (0.35, 0.3, 0.25)  # the bottom of ravines and the sea floor
    lava: bool = False
    ground_texture: str = "grain"  # the track's blocks
    ramp_texture: str = "planks"
    wall_texture: str = "grain"
    fill: dict | None = None


def sun(pitch, yaw, colour, intensity=1.0):
    return {"color": col(colour), "intensity": intensity, "rotation": [pitch, yaw, 0]}


LOOKS = {
    "meadow": Look("meadow", {"top": [0.22, 0.48, 0.88], "horizon": [0.78, 0.88, 0.97], "ground": [0.4, 0.5, 0.32],
                              "clouds": 0.45},
                   (0.44, 0.48, 0.54), {"color": [0.74, 0.84, 0.94], "start": 70, "end": 420},
                   sun(42, 32, (1.0, 0.96, 0.87), 1.05),
                   (0.3, 0.53, 0.2), (0.46, 0.64, 0.24), (0.5, 0.42, 0.3), far=(0.42, 0.55, 0.5),
                   far_alt=(0.36, 0.5, 0.42), mountain_height=26, hills=5.0),
    "desert": Look("desert", {"top": [0.3, 0.55, 0.9], "horizon": [0.95, 0.88, 0.75], "ground": [0.8, 0.66, 0.45],
                              "clouds": 0.15},
                   (0.55, 0.5, 0.46), {"color": [0.93, 0.85, 0.72], "start": 60, "end": 380},
                   sun(55, 28, (1.0, 0.93, 0.8), 1.1),
                   (0.88, 0.73, 0.48), (0.8, 0.6, 0.38), (0.72, 0.45, 0.3), far=(0.8, 0.55, 0.38),
                   far_alt=(0.86, 0.62, 0.42), mountains="mesas", mountain_height=34, hills=3.5,
                   ramp_texture="grain", wall_texture="strata"),
    "snow": Look("snow", {"top": [0.35, 0.55, 0.85], "horizon": [0.86, 0.9, 0.96], "ground": [0.8, 0.84, 0.9],
                          "clouds": 0.6},
                 (0.55, 0.6, 0.7), {"color": [0.85, 0.89, 0.95], "start": 50, "end": 330},
                 sun(30, 38, (1.0, 0.97, 0.94), 1.0),
                 (0.93, 0.95, 1.0), (0.86, 0.9, 0.98), (0.55, 0.58, 0.66), land_texture="snow",
                 far=(0.52, 0.58, 0.7), far_alt=(0.6, 0.66, 0.78), peak=(0.97, 0.98, 1.0), peak_above=14,
                 mountain_height=48, hills=7.0, ground_texture="snow"),
    "city": Look("city", {"top": [0.3, 0.5, 0.82], "horizon": [0.8, 0.85, 0.9], "ground": [0.4, 0.4, 0.42],
                          "clouds": 0.35},
                 (0.46, 0.48, 0.54), {"color": [0.76, 0.8, 0.86], "start": 60, "end": 360},
                 sun(48, 36, (1.0, 0.96, 0.9), 1.0),
                 (0.36, 0.36, 0.38), (0.4, 0.4, 0.42), (0.45, 0.45, 0.48), mountains="none", hills=0.0,
                 front="floor", back="floor", ground_texture="bricks", ramp_texture="stripes",
                 wall_texture="bricks"),
    "canyon": Look("canyon", {"top": [0.25, 0.45, 0.8], "horizon": [0.95, 0.8, 0.65], "ground": [0.6, 0.35, 0.22],
                              "clouds": 0.25},
                   (0.55, 0.45, 0.42), {"color": [0.92, 0.75, 0.6], "start": 60, "end": 360},
                   sun(40, 24, (1.0, 0.9, 0.78), 1.1),
                   (0.74, 0.4, 0.23), (0.62, 0.3, 0.18), (0.55, 0.27, 0.17),
                   far=(0.7, 0.4, 0.28), far_alt=(0.78, 0.48, 0.32), mountains="mesas", mountain_height=44,
                   hills=8.0, drop=0.6, ramp_texture="grain", wall_texture="strata", ground_texture="strata"),
    "docks": Look("docks", {"top": [0.3, 0.5, 0.78], "horizon": [0.78, 0.85, 0.9], "ground": [0.3, 0.4, 0.48],
                            "clouds": 0.55},
                  (0.46, 0.5, 0.56), {"color": [0.72, 0.8, 0.87], "start": 55, "end": 340},
                  sun(38, 30, (1.0, 0.95, 0.88), 1.0),
                  (0.5, 0.5, 0.52), (0.45, 0.46, 0.48), (0.4, 0.4, 0.42), far=(0.4, 0.5, 0.55),
                  far_alt=(0.45, 0.55, 0.6), mountain_height=22, hills=0.0, front="water", back="floor",
                  water=(0.12, 0.34, 0.48, 0.86), water_side="front", bed=(0.2, 0.25, 0.28),
                  ramp_texture="stripes", wall_texture="planks"),
    "forest": Look("forest", {"top": [0.25, 0.45, 0.75], "horizon": [0.75, 0.84, 0.88], "ground": [0.25, 0.35, 0.22],
                              "clouds": 0.5},
                   (0.38, 0.44, 0.44), {"color": [0.62, 0.72, 0.74], "start": 40, "end": 300},
                   sun(50, 40, (1.0, 0.94, 0.82), 1.0),
                   (0.24, 0.38, 0.16), (0.36, 0.44, 0.2), (0.38, 0.3, 0.2), far=(0.25, 0.38, 0.32),
                   far_alt=(0.3, 0.42, 0.36), mountain_height=30, hills=7.0),
    "volcano": Look("volcano", {"top": [0.12, 0.06, 0.08], "horizon": [0.7, 0.3, 0.15], "ground": [0.15, 0.08, 0.06],
                                "clouds": 0.7, "exposure": 1.0},
                    (0.42, 0.28, 0.26), {"color": [0.42, 0.2, 0.12], "start": 40, "end": 300},
                    sun(35, 150, (1.0, 0.5, 0.25), 0.75),
                    (0.2, 0.17, 0.17), (0.26, 0.2, 0.18), (0.14, 0.12, 0.12), far=(0.16, 0.1, 0.1),
                    far_alt=(0.22, 0.13, 0.1), mountain_height=40, hills=6.0, lava=True, bed=(1.0, 0.4, 0.05),
                    ramp_texture="grain", wall_texture="grain",
                    fill={"color": [1.0, 0.55, 0.35], "intensity": 0.55, "rotation": [20, 20, 0]}),
    "beach": Look("beach", {"top": [0.2, 0.5, 0.92], "horizon": [0.82, 0.92, 0.98], "ground": [0.3, 0.55, 0.7],
                            "clouds": 0.3},
                  (0.52, 0.55, 0.6), {"color": [0.8, 0.9, 0.97], "start": 70, "end": 420},
                  sun(50, 30, (1.0, 0.96, 0.88), 1.1),
                  (0.95, 0.87, 0.64), (0.92, 0.82, 0.58), (0.78, 0.66, 0.46), far=(0.35, 0.55, 0.4),
                  far_alt=(0.3, 0.5, 0.36), mountains="islands", mountain_height=16, hills=1.0,
                  water=(0.1, 0.45, 0.7, 0.85), water_side="back", bed=(0.85, 0.78, 0.55)),
    "factory": Look("factory", {"top": [0.35, 0.45, 0.6], "horizon": [0.78, 0.76, 0.72], "ground": [0.4, 0.38, 0.35],
                                "clouds": 0.75},
                    (0.5, 0.48, 0.46), {"color": [0.7, 0.68, 0.65], "start": 45, "end": 300},
                    sun(45, 34, (1.0, 0.93, 0.82), 0.95),
                    (0.45, 0.43, 0.4), (0.5, 0.47, 0.42), (0.4, 0.38, 0.35), far=(0.45, 0.45, 0.48),
                    far_alt=(0.5, 0.5, 0.52), mountain_height=18, hills=0.0, front="floor", back="floor",
                    ramp_texture="stripes", wall_texture="bricks"),
    "night": Look("night", {"top": [0.02, 0.03, 0.1], "horizon": [0.12, 0.14, 0.3], "ground": [0.04, 0.04, 0.08],
                            "clouds": 0.2, "exposure": 1.0},
                  (0.2, 0.22, 0.36), {"color": [0.08, 0.09, 0.2], "start": 50, "end": 380},
                  sun(28, 160, (0.75, 0.82, 1.0), 0.55),
                  (0.3, 0.3, 0.38), (0.36, 0.34, 0.42), (0.25, 0.25, 0.3), mountains="none", hills=0.0,
                  front="floor", back="floor", ground_texture="bricks", ramp_texture="stripes",
                  wall_texture="bricks",
                  fill={"color": [0.55, 0.6, 0.95], "intensity": 0.45, "rotation": [35, 25, 0]}),
    "autumn": Look("autumn", {"top": [0.3, 0.5, 0.82], "horizon": [0.96, 0.84, 0.66], "ground": [0.5, 0.38, 0.22],
                              "clouds": 0.4},
                   (0.52, 0.46, 0.42), {"color": [0.9, 0.8, 0.66], "start": 60, "end": 380},
                   sun(28, 40, (1.0, 0.85, 0.62), 1.05),
                   (0.6, 0.5, 0.22), (0.66, 0.4, 0.15), (0.48, 0.34, 0.2), far=(0.55, 0.4, 0.32),
                   far_alt=(0.62, 0.45, 0.3), mountain_height=24, hills=5.0),
}

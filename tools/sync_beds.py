#!/usr/bin/env python3
"""Copies Main's HUD (the UICanvas object) and its services (GameServices) into every bed
scene that carries its own, keeping the bed's level groups (LevelSystem) and load switches
(RSceneManager). Run after changing the HUD in assets/scenes/Main.json:
    python3 tools/sync_beds.py
The test TestBeds.CarryTheMainScenesHudAndServices fails until the beds match."""
import copy
import json
import pathlib

scenes = pathlib.Path(__file__).resolve().parent.parent / "assets" / "scenes"


def load(path):
    return json.loads(path.read_text(encoding="utf-8"))


def save(path, scene):
    path.write_text(json.dumps(scene, indent=1, ensure_ascii=False) + "\n", encoding="utf-8")


def index_of(scene, name):
    for i, o in enumerate(scene["objects"]):
        if o.get("name") == name:
            return i
    return None


main = load(scenes / "Main.json")
main_hud = main["objects"][index_of(main, "UICanvas")]
main_services = main["objects"][index_of(main, "GameServices")]
for path in sorted(scenes.glob("*.json")):
    if path.stem == "Main":
        continue
    scene = load(path)
    hud = index_of(scene, "UICanvas")
    if hud is None:
        continue
    before = json.dumps(scene)
    scene["objects"][hud] = copy.deepcopy(main_hud)
    services = index_of(scene, "GameServices")
    if services is not None:
        own = {c.get("type"): c for c in scene["objects"][services].get("components", [])}
        merged = copy.deepcopy(main_services)
        for k, c in enumerate(merged["components"]):
            if c.get("type") in ("LevelSystem", "RSceneManager") and c.get("type") in own:
                merged["components"][k] = own[c["type"]]
        scene["objects"][services] = merged
    if json.dumps(scene) != before:
        save(path, scene)
        print("synced", path.name)

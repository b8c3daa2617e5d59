#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Compares the AppStream metainfo with what AppStream itself read from it (DEP-11 YAML, from
# `appstreamcli convert` or `appstreamcli dump --format yaml`): each screenshot with its caption
# and image, in order, the default one first; the release of this version with a date; an OARS
# content rating. Each screenshot image is a PNG of docs/, where the homepage publishes them.
# Usage: check-metainfo.py METAINFO.xml READ.yml VERSION SOURCE_DIR
import os
import sys
import xml.etree.ElementTree as ET

import yaml


def fail(message):
    sys.exit(f"check-metainfo: {message}")


def main(metainfo, read, version, source_dir):
    root = ET.parse(metainfo).getroot()
    homepage = root.findtext("url[@type='homepage']")
    documents = [d for d in yaml.safe_load_all(open(read, encoding="utf-8")) if d]
    components = [d for d in documents if d.get("ID") == root.findtext("id")]
    if len(components) != 1:
        fail(f"{read} holds {len(components)} components {root.findtext('id')}")
    component = components[0]

    written = root.findall("screenshots/screenshot")
    shown = component.get("Screenshots") or []
    if not written:
        fail("the metainfo has no screenshots")
    if len(shown) != len(written):
        fail(f"AppStream reads {len(shown)} of the {len(written)} screenshots")
    for place, (screenshot, reading) in enumerate(zip(written, shown)):
        caption = screenshot.findtext("caption")
        image = screenshot.findtext("image")
        if not image:
            fail(f"screenshot {place + 1} has no image")
        if not caption:
            fail(f"screenshot {image} has no caption")
        if (reading.get("caption") or {}).get("C") != caption.strip():
            fail(f"AppStream reads screenshot {image}'s caption as {reading.get('caption')}")
        if reading.get("source-image", {}).get("url") != image:
            fail(f"AppStream reads screenshot {place + 1}'s image as {reading.get('source-image')}")
        if bool(reading.get("default")) != (place == 0):
            fail("the first screenshot, and only it, is the default one")
        if not image.startswith(f"{homepage}/docs/") or not image.endswith(".png"):
            fail(f"screenshot {image} is no PNG under {homepage}/docs/")
        if not os.path.isfile(os.path.join(source_dir, image[len(homepage) + 1 :])):
            fail(f"screenshot {image} is not in the tree")

    releases = [r for r in component.get("Releases") or [] if str(r.get("version")) == version]
    if not releases:
        fail(f"no release {version} in {component.get('Releases')}")
    if not releases[0].get("unix-timestamp"):
        fail(f"release {version} has no date")
    rating = component.get("ContentRating") or {}
    if not any(kind.startswith("oars-") for kind in rating):
        fail(f"no OARS content rating: {rating}")


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(f"usage: {sys.argv[0]} METAINFO.xml READ.yml VERSION SOURCE_DIR")
    main(*sys.argv[1:])

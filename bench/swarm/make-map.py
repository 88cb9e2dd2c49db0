#!/usr/bin/env python3
"""Writes a map resource for the swarm run: ELEMENTS vehicles and pickups (one vehicle in four)
spread evenly at random over a square of SIDE units centred on the origin."""
import argparse
import os
import random

parser = argparse.ArgumentParser(description=__doc__)
parser.add_argument("folder", help="the resource folder to write (meta.xml and swarm.map)")
parser.add_argument("--elements", type=int, default=16384)
parser.add_argument("--side", type=float, default=2000.0)
parser.add_argument("--seed", type=int, default=7)
args = parser.parse_args()

random.seed(args.seed)
os.makedirs(args.folder, exist_ok=True)
with open(os.path.join(args.folder, "meta.xml"), "w") as meta:
    meta.write('<meta>\n\t<map src="swarm.map" type="server" />\n</meta>\n')
with open(os.path.join(args.folder, "swarm.map"), "w") as out:
    out.write("<map>\n")
    half = args.side / 2
    for i in range(args.elements):
        x, y = random.uniform(-half, half), random.uniform(-half, half)
        if i % 4 == 0:
            out.write('\t<vehicle model="%d" posX="%.1f" posY="%.1f" posZ="3" angle="%d" />\n'
                      % (400 + i % 100, x, y, random.randrange(360)))
        else:
            out.write('\t<pickup model="1240" posX="%.1f" posY="%.1f" posZ="3" />\n' % (x, y))
    out.write("</map>\n")

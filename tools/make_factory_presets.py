#!/usr/bin/env python3
"""Writes the ten factory presets (resources/presets/*.kel) in the text form the plug-in writes.

Two of them are stored with LF line ends, the others with CR LF: the reader takes both.
"""
import os

ORDER = ["bypassOn", "channelMode", "filterButton", "globalMix", "hpfHz", "inputGain",
         "limiterButton", "lpfHz", "trukoDrive", "trukoLevel", "trukoSwitch",
         "msDelayForPhase", "outputGain", "wetPolarity"]

COMMON = {"bypassOn": "0.0", "channelMode": "0.0", "globalMix": "100.0", "inputGain": "0.0",
          "msDelayForPhase": "0.0", "outputGain": "0.0", "wetPolarity": "0.0"}

COLUMNS = ["filterButton", "hpfHz", "limiterButton", "lpfHz", "trukoDrive", "trukoLevel", "trukoSwitch"]

PRESETS = [
    ("Default", ["0.0", "0.0", "0.0", "20001.0", "5.0", "0.0", "0.0"], {}),
    ("Classic Pedal Saturation", ["0.0", "180.1726684570312", "0.0", "20001.0", "5.0", "0.0", "0.0"], {}),
    ("Bass Madness", ["1.0", "51.95299530029297", "1.0", "8110.828125", "9.670000076293945",
                      "-4.080000400543213", "1.0"], {}),
    ("808 On Fire", ["0.0", "0.0", "0.0", "20001.0", "2.480000019073486", "0.0", "0.0"],
     {"inputGain": "-4.480000495910645"}),
    ("Spitty Pedal", ["0.0", "0.0", "0.0", "20001.0", "6.089999675750732", "0.0", "0.0"], {}),
    ("Slight Push", ["0.0", "0.0", "0.0", "20001.0", "1.819999933242798", "0.0", "0.0"], {}),
    ("Natural Crunch", ["0.0", "121.6811676025391", "1.0", "9335.47265625", "6.079999923706055",
                        "-6.03000020980835", "1.0"], {}),
    ("Kick Slammer", ["0.0", "45.6065559387207", "1.0", "20001.0", "5.759999752044678", "0.0", "1.0"], {}),
    ("Grindy Pedal", ["0.0", "0.0", "0.0", "20001.0", "10.0", "0.0", "1.0"], {}),
    ("Crunchy Drum Rooms", ["0.0", "90.32498168945312", "1.0", "20001.0", "3.509999990463257",
                            "-2.140000581741333", "0.0"], {}),
]

LF_ONLY = {"808 On Fire", "Kick Slammer"}

folder = os.path.join(os.path.dirname(__file__), "..", "resources", "presets")
os.makedirs(folder, exist_ok=True)

for name, columns, extra in PRESETS:
    values = dict(COMMON)
    values.update(dict(zip(COLUMNS, columns)))
    values.update(extra)
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "",
             '<TRUKOParamsV1 filterOffSentinelsVersion="1">']
    lines += ['  <PARAM id="%s" value="%s"/>' % (pid, values[pid]) for pid in ORDER]
    lines += ["</TRUKOParamsV1>", ""]
    newline = "\n" if name in LF_ONLY else "\r\n"
    with open(os.path.join(folder, name + ".kel"), "w", newline="") as f:
        f.write(newline.join(lines))
    print("wrote", name + ".kel")

#!/usr/bin/env python3
"""Writes the seeds of dcs_replay_fuzz into corpus/dcs_replay: element-cache
indexes (first byte 0) and element files (first byte 1) whose elements are
operations packed as the server packs them (zlib, then Base64)."""

import base64
import json
import os
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "dcs_replay")


def pack(op):
    return base64.b64encode(zlib.compress(json.dumps(op, separators=(",", ":")).encode())).decode()


def element(seq, op, page_from="1000000000001"):
    return {"msgsequence": seq, "fromE164": page_from, "data": pack(op)}


def pt(x, y):
    return {"posx": x, "posy": y}


OPS = [
    {"oper": 0, "tabid": "t", "subpageid": 1, "line": {"entity": {"entityid": "l", "lock": 0},
                                                      "beginpt": pt(1, 2), "endpt": pt(3, 4), "linewidth": 2,
                                                      "rgb": 255}},
    {"oper": 3, "tabid": "t", "subpageid": 1, "finished": True,
     "pencil": {"entity": {"entityid": "p"}, "linewidth": 1, "rgb": 3, "list": [pt(i, i) for i in range(40)]}},
    {"oper": 5, "tabid": "t", "subpageid": 1, "image": {"entity": {"entityid": "i"}, "boardpt": pt(0, 0),
                                                       "width": 9, "height": 9, "filename": "a.png", "bkimg": 1}},
    {"oper": 11, "tabid": "rot"},
    {"oper": 13},
    {"oper": 15, "tabpageid": "t", "subpageid": 1, "matrixvalue": [str(i) for i in range(10)]},
    {"oper": 17, "tabpageid": "t", "subpageid": 1, "graphsid": "g", "erasewidth": 2, "eraseheight": 2,
     "pointarray": [pt(1, 1)], "erasegraphs": ["a", "b"],
     "erasecreategraphs": [{"finished": True, "graphtype": "pencil",
                            "pencil": {"entity": {"entityid": "c", "fromKelto": True}, "list": [pt(2, 2)]}}]},
    {"oper": 19, "tabpageid": "t", "subpageid": 1, "graphsarray": [{"graphsid": "g", "matrixvalue": ["1"] * 10}]},
    {"oper": 22, "tabpageid": "t", "subpageid": 1, "graphscount": 2, "graphsarray": ["x", "y"]},
    {"oper": 23},
]


def main():
    os.makedirs(OUT, exist_ok=True)
    seeds = {
        "index_two.bin": b"\0" + json.dumps({"wbindex": "t", "filenum": 2, "filelist": [
            {"id": 2, "source": "/dcs/c/t/f2"}, {"id": 1, "source": "/dcs/c/t/f1"}]}).encode(),
        "index_refused.bin": b"\0" + json.dumps({"wbindex": "t", "filenum": 3, "filelist": [
            {"id": 1, "source": "@evil/x"}, {"id": 2, "source": "/a/../b"}, {"id": 3, "source": "/%2e%2e"}]}).encode(),
        "index_empty.bin": b"\0" + json.dumps({"wbindex": "t", "filenum": 0, "filelist": []}).encode(),
        "file_all_opers.bin": b"\1" + json.dumps({"wbindex": "t", "pagelist": [
            {"elementlist": [element(i + 1, op) for i, op in enumerate(OPS)]}]}).encode(),
        "file_bad_data.bin": b"\1" + json.dumps({"wbindex": "t", "pagelist": [
            {"elementlist": [{"msgsequence": 1, "data": "!!!"}, {"msgsequence": 2, "data": pack("text")}]},
            {"elementlist": "no list"}]}).encode(),
        "file_not_json.bin": b"\1{\"wbindex\":",
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()

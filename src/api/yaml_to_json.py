"""Writes the JSON form of lumetrad's API document (docs/api.yaml), which lumetrad also serves."""
import json
import sys

import yaml

with open(sys.argv[1], encoding="utf-8") as source:
    document = yaml.safe_load(source)
with open(sys.argv[2], "w", encoding="utf-8") as target:
    json.dump(document, target, indent=1, ensure_ascii=False)
    target.write("\n")

"""HTTP digest pieces shared by the fake servers: the hash of an algorithm
name (MD5, or SM3 when the name starts with "SM3") and the parsing of an
Authorization header value."""

import hashlib


def digest_hash(algorithm, text):
    name = "sm3" if algorithm.upper().startswith("SM3") else "md5"
    return hashlib.new(name, text.encode("utf-8")).hexdigest()


def parse_authorization(value):
    """(scheme, {param: value}) of an Authorization header value."""
    value = value.strip()
    scheme, _, rest = value.partition(" ")
    params = {}
    i = 0
    while i < len(rest):
        while i < len(rest) and rest[i] in " ,\t":
            i += 1
        start = i
        while i < len(rest) and rest[i] not in "=,":
            i += 1
        name = rest[start:i].strip()
        val = ""
        if i < len(rest) and rest[i] == "=":
            i += 1
            while i < len(rest) and rest[i] == " ":
                i += 1
            if i < len(rest) and rest[i] == '"':
                end = rest.find('"', i + 1)
                end = len(rest) if end < 0 else end
                val = rest[i + 1:end]
                i = end + 1
            else:
                start = i
                while i < len(rest) and rest[i] != ",":
                    i += 1
                val = rest[start:i].strip()
        if name:
            params[name.lower()] = val
    return scheme, params

"""Python's own XML-RPC client against the media RPC server, on its token path.

    rpc_media_client.py <port> <token file> <op> [args...]

ops:
    list                                  sorted method names
    help <method>                         the method's help text
    getport <key> <family>                "ok <done>" and, when done, the
                                          TPort decoded here: "udp_start=...
                                          udp_count=... tcp_start=... tcp_count=..."
    switch <method> <local> <dst> <rtp> <src|-> <mod|-> <option>
                                          the eight switch parameters; an
                                          address is ip:port (IPv4) or [ip6]:port
    dump <method> <addr>                  AddDump / RemoveDump with one address
    raw <method> <python literal>         the parameters as given (type faults)

Prints "ok <result>", "fault <text>", "refused <HTTP status>" or "error <kind>".
The records are encoded and decoded here, independent of the server's code.
"""

import ast
import socket
import sys
import xmlrpc.client


def varint(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def read_varint(data, pos):
    value = shift = 0
    while True:
        byte = data[pos]
        pos += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if not byte & 0x80:
            return value, pos


def net_addr(text):
    """TNetAddr: ip_type 1, ip 2 (network byte order as a host integer),
    ip_v6 3 (text), port 4."""
    host, port = text.rsplit(":", 1)
    if host.startswith("["):
        v6 = host[1:-1].encode()
        return (varint(1 << 3) + varint(1) + varint(3 << 3 | 2) + varint(len(v6)) + v6 +
                varint(4 << 3) + varint(int(port)))
    ip = int.from_bytes(socket.inet_aton(host), sys.byteorder)
    return varint(2 << 3) + varint(ip) + varint(4 << 3) + varint(int(port))


def port_record(data):
    names = {1: "udp_start", 2: "udp_count", 3: "tcp_start", 4: "tcp_count"}
    fields = {}
    pos = 0
    while pos < len(data):
        key, pos = read_varint(data, pos)
        if key & 7 != 0:
            raise ValueError("unexpected wire type")
        fields[names[key >> 3]], pos = read_varint(data, pos)
    return " ".join("%s=%d" % (n, fields.get(n, 0)) for n in names.values())


def record(text):
    return xmlrpc.client.Binary(b"" if text == "-" else net_addr(text))


def main():
    port, token_file, op = sys.argv[1:4]
    args = sys.argv[4:]
    token = open(token_file).read().strip()
    proxy = xmlrpc.client.ServerProxy("http://127.0.0.1:%s/RPC2/%s" % (port, token))
    try:
        if op == "list":
            print("ok", " ".join(sorted(proxy.system.listMethods())))
        elif op == "help":
            print("ok", proxy.system.methodHelp(args[0]))
        elif op == "getport":
            answer = proxy.GetPort(args[0], int(args[1]))
            if answer[0] == 1:
                print("ok 1", port_record(answer[1].data))
            else:
                print("ok", answer[0], len(answer))
        elif op == "switch":
            method, local, dst, rtp, src, mod, option = args
            params = [record(local), record(dst), int(rtp), int(src != "-"), int(mod != "-"),
                      record(src), record(mod), int(option)]
            print("ok", getattr(proxy, method)(*params))
        elif op == "dump":
            print("ok", getattr(proxy, args[0])(record(args[1])))
        elif op == "raw":
            print("ok", getattr(proxy, args[0])(*ast.literal_eval(args[1])))
        else:
            print("error op")
    except xmlrpc.client.ProtocolError as e:
        print("refused", e.errcode)
    except xmlrpc.client.Fault as f:
        print("fault", f.faultString)
    except Exception as e:  # no answer, or one that does not decode
        print("error", type(e).__name__)


main()

#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets, fuzz/corpus/<target>/, from the module's own
examples: its command texts, its replies, HART and Modbus frames, and the texts an engineer types.
Run it after changing a target's input layout; the files it writes are kept in the repository."""

import json
import pathlib
import shutil

ROOT = pathlib.Path(__file__).resolve().parent / "corpus"

# fuzz_receive_path: request codes in the target's table, and its quiet times.
CODES = [0, 100, 103, 104, 106, 200, 201, 202, 203, 204, 301, 302, 501]
GAPS_MS = [0, 5, 50, 99, 100, 150, 300, 650]
KEEP_CODE = 0x0F
LONG_PIECE = 0x80
LONG_UNIT = 16


def modbus_crc(data: bytes) -> bytes:
    crc = 0xFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return bytes([crc & 0xFF, crc >> 8])  # low-order byte first on the line


def hart_check(body: bytes) -> int:
    check = 0
    for byte in body:
        check ^= byte
    return check


def hart_frame(body: bytes, preambles: int = 5) -> bytes:
    return b"\xff" * preambles + body + bytes([hart_check(body)])


def hexes(text: str) -> bytes:
    return bytes.fromhex(text)


# HART: identification (command 0) by short frame to polling address 0, as primary master, and the
# instrument's answer; dynamic variables (command 3) by long frame and its answer; command 6.
IDENTIFY = hart_frame(hexes("02 80 00 00"))
IDENTITY_REPLY = hart_frame(hexes("06 80 00 0E 00 00 FE 26 06 05 05 01 03 08 00 01 02 03"))
LONG_ADDRESS = hexes("A6 06 01 02 03")
VARIABLES = hart_frame(b"\x82" + LONG_ADDRESS + hexes("03 00"))
VARIABLES_REPLY = hart_frame(
    b"\x86" + LONG_ADDRESS + hexes("03 1A 00 00")
    + hexes("41 40 00 00")                       # loop current 12 mA
    + hexes("13 41 48 00 00 20 41 A8 00 00")     # 12.5 m3/h, 21 degrees C
    + hexes("07 3F C0 00 00 39 42 48 00 00"))    # 1.5 bar, 50 %
POLL_ADDRESS = hart_frame(b"\x82" + LONG_ADDRESS + hexes("06 01 03"))
POLL_ADDRESS_REPLY = hart_frame(b"\x86" + LONG_ADDRESS + hexes("06 03 00 00 03"))
MODBUS_READ = hexes("01 03 00 00 00 02") + modbus_crc(hexes("01 03 00 00 00 02"))
MODBUS_REPLY = hexes("01 03 04 41 40 00 00") + modbus_crc(hexes("01 03 04 41 40 00 00"))

SYSTEM_REPLY = (b"QX:BA1:30,BA2:30,MD:0,ADR:001,XY1:3,XY2:3,JTM:050,AADR:00000,00000,"
                b"SN:00000000,JZ:001")
DEVICE_REPLY = (b"QQ0:FMW:0,0.001;FMU:1.000,1.000,1.000;HART0:1,1,01,5,060;DFO0:00000;"
                b"ZDY0:8,0000,0000,0000,0000;MD:0;CAMD01:0<00,;CAMD02:0<00,")
CUSTOM_DEVICE_REPLY = (b"QQ2:FMW:2,1.234;FMU:0.500,2.000,9.999;HART2:1,0,00,7,120;DFO2:01234;"
                       b"ZDY2:8,1000,1041,2000,0000;MD:3;CAMD21:1<03,02 0A 1F;"
                       b"CAMD22:1<14,01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E")

COMMANDS = [
    b"QQQ#QV#", b"QQQ#QX#", b"QQQ#QQ0#", b"QQQ#QQ4#", b"QQQ#QX2#", b"QQQ#QX3#", b"QQQ#RCAD01#",
    b"QQQ#RCAD06#", b"QQS#BA1:30#", b"QQS#BA2:72#", b"QQS#ADR:017#", b"QQS#MD:0#", b"QQS#MD:/#",
    b"QQS#XY1:3#", b"QQS#XY2:5#", b"QQS#JTM:050#", b"QQS#AADR:00000#", b"QQS#BADR:65535#",
    b"QQS#RESET#", b"QQS#YB:1#", b"QQS#HART0:1,1,01,5,060#", b"QQS#DFOT0:00000#",
    b"QQS#DFOT3:14234#", b"QQS#CAMD01:1<06," + hexes("01 03 00 00 00 0A"),
    b"QQS#CAMD02:0<00,", b"QQS#MDBS0:8,1000,1041,2000,0000#", b"QQS#FMW:0,0.001#",
    b"QQS#FMU:1.000,1.000,1.000#", b"QQS#WCAD01:1<08," + hexes("01 03 00 00 00 0A C5 CD"),
    b"KVRTNB#PCBSN:12345678,001#", b"KVRTNB#IA01:1,00800,04000#", b"KVRTNB#IB01:-1,800,4000#",
    b"QQQ#QV#\r\n",
]


def piece(code, data: bytes, gap_ms: int) -> bytes:
    """One piece of fuzz_receive_path: a request code to send first (None keeps the pending one),
    the bytes, and the quiet time after them."""
    control = (CODES.index(code) if code is not None else KEEP_CODE) | GAPS_MS.index(gap_ms) << 4
    if len(data) > 255:
        assert len(data) % LONG_UNIT == 0
        return bytes([control | LONG_PIECE, len(data) // LONG_UNIT]) + data
    return bytes([control, len(data)]) + data


def receive_path():
    replies = {
        "connection_check": (201, b"QV:KT730-T-B-2,V1.00"),
        "connection_check_marker_inside": (201, b"xxQV:"),
        "system_query": (202, SYSTEM_REPLY),
        "system_query_one_field": (202, b"QX XY1:2"),
        "system_query_letter_in_number": (202, b"QX:ADR:0A1"),
        "device_query": (301, DEVICE_REPLY),
        "device_query_custom_meter": (301, CUSTOM_DEVICE_REPLY),
        "device_query_cut_short": (301, DEVICE_REPLY[:61]),
        "command_string_row1": (501, b"RCAD1:1<08,01 03 00 00 00 0A C5 CD"),
        "command_string_row2": (501, b"RCAD2:1,03,01 02 03"),
        "command_string_two_digit_row": (501, b"RCAD01:1<08,01 03"),
        "output_settings": (203, b"QX2:IA01:1,00800,04000;IB01:0,00800,04000"),
        "output_settings_variable3": (203, b"QX2:IA01:3,00812,04061;IB01:0,00800,04000"),
        "output_values": (204, b"QX3:AVAL:12.000000;BVAL:0.0000000"),
        "hart_identification": (100, IDENTITY_REPLY),
        "hart_variables": (103, VARIABLES_REPLY),
        "hart_variables_signalling_nan": (103, VARIABLES_REPLY[:20] + hexes("FF 80 00 01")
                                          + VARIABLES_REPLY[24:]),
        "hart_manual": (104, IDENTITY_REPLY),
        "hart_poll_address": (106, POLL_ADDRESS_REPLY),
        "modbus_test": (302, MODBUS_REPLY),
        "set_acknowledged": (200, b"OK ADR"),
        "set_refused": (200, b"ERR"),
        "nothing_pending": (0, b"QV:KT730-T-B-2,V1.00"),
        "zero_byte_in_text": (202, b"QX:BA1:\x0030,MD:2"),
    }
    seeds = {name: piece(code, data, 300) for name, (code, data) in replies.items()}
    # A reply in two blocks (the simulator's --split), the second after the parse of the first.
    half = len(SYSTEM_REPLY) // 2
    seeds["system_query_in_two_blocks"] = (piece(202, SYSTEM_REPLY[:half], 150)
                                           + piece(None, SYSTEM_REPLY[half:], 650))
    # Noise ahead of the reply, then a second unsolicited block parsed again under 202.
    seeds["noise_then_reply_then_another"] = (piece(202, hexes("13 7A 00 41"), 150)
                                              + piece(None, SYSTEM_REPLY, 650)
                                              + piece(None, b"QX:MD:3", 300))
    # A 300-byte block: the receive area holds it all, the reply text its first 255 bytes.
    block = bytes(range(256)) + bytes(44)
    seeds["block_of_300_bytes"] = piece(104, block[:288], 0) + piece(None, block[288:], 300)
    # More than one block's worth without a pause: cut at 2048 bytes.
    seeds["longer_than_a_block"] = piece(202, (SYSTEM_REPLY * 40)[:2304], 0)
    # A request after another, with replies overlapping the next request.
    seeds["one_request_after_another"] = (piece(201, b"QV:1", 99) + piece(202, SYSTEM_REPLY, 5)
                                          + piece(301, DEVICE_REPLY, 300)
                                          + piece(100, IDENTITY_REPLY, 650))
    return seeds


def sim_module():
    def request(data: bytes) -> bytes:
        assert len(data) < 255
        return bytes([len(data)]) + data
    seeds = {f"command_{i:02d}": request(c) for i, c in enumerate(COMMANDS)}
    seeds.update({
        "hart_identify": request(IDENTIFY),
        "hart_variables_after_identify": request(IDENTIFY) + request(VARIABLES),
        "hart_poll_address": request(POLL_ADDRESS),
        "hart_without_preamble": request(IDENTIFY[5:]),
        "hart_bad_check_byte": request(IDENTIFY[:-1] + b"\x00"),
        "modbus_read": request(MODBUS_READ),
        "modbus_read_in_mode_3": request(b"QQS#MD:3#") + request(MODBUS_READ),
        "modbus_other_function": request(hexes("01 06 00 00 00 02")
                                         + modbus_crc(hexes("01 06 00 00 00 02"))),
        "noise": request(hexes("13 7A 00 41")),
        "set_then_query": b"".join(request(c) for c in COMMANDS),
        "long_command_text": b"\xff" + b"QQS#FMU:" + b"1" * 600 + b"#",
    })
    return seeds


def hex_input():
    texts = {"manual_command": (15, b"01 03 00 0A"), "read_command": (14, b"01 03 00 00 00 0A"),
             "fifteen_pairs": (15, b"FF 02 80 00 00 82 01 02 03 04 05 06 07 08 09"),
             "no_blanks": (15, b"0103"), "bad_digit": (15, b"0G 01"),
             "lower_case": (14, b"0a 1f"), "trailing_blank": (14, b"02 0A 1F "), "empty": (15, b"")}
    return {name: bytes([limit]) + text for name, (limit, text) in texts.items()}


def int_text():
    texts = [b"9600", b"$2580", b"0x1F", b"X1f", b"-2147483648", b"2147483647", b"2147483648",
             b"-2147483649", b" 42", b"42 ", b"+7", b"fast", b"", b"1e3", b"060", b"001", b"$",
             b"-", b"0X", b"$FFFFFFFF", b"-$80000000", b"   -0x7fffffff"]
    return {f"text_{i:02d}": t for i, t in enumerate(texts)}


def number_text():
    values = ["41 20 00 00", "3D CC CC CD", "46 40 E6 B6", "C2 C8 00 00", "60 AD 78 EC",
              "7F A0 00 00", "FF C0 00 00", "FF 80 00 00", "FF 80 00 01", "00 00 00 00",
              "80 00 00 00", "00 00 00 01", "7F 7F FF FF", "38 D1 B7 17"]
    seeds = {}
    for i, value in enumerate(values):
        seeds[f"value_{i:02d}"] = hexes(value) + bytes([9 if i % 2 else 10]) + b"0.100000001490116"
    return seeds


def module_client():
    """First byte: the request's shape (0 HART, 1 Modbus, 2 system query, 3 set command); then
    pieces, each a head byte (length - 1 in its low five bits, 7 ms steps of time before it in
    its high three) and its bytes."""
    def pieces(data: bytes, step: int = 32) -> bytes:
        out = b""
        for i in range(0, len(data), step):
            chunk = data[i:i + step]
            out += bytes([len(chunk) - 1]) + chunk
        return out
    replies = {
        "hart_identity": (0, IDENTITY_REPLY), "hart_variables": (0, VARIABLES_REPLY),
        "modbus_read": (1, MODBUS_REPLY), "system_reply": (2, SYSTEM_REPLY),
        "set_ok": (3, b"OK ADR"),
    }
    seeds = {}
    for name, (shape, data) in replies.items():
        seeds[name] = bytes([shape]) + pieces(data)
        seeds[name + "_split"] = bytes([shape]) + pieces(data, 5)
        seeds[name + "_noise"] = bytes([shape]) + pieces(hexes("13 7E 21") + data)
    return seeds


def ieee754_input():
    texts = [b"41 20 00 00", b"3D CC CC CD", b"FF 80 00 01", b"41 20 00 00 ", b"41200000",
             b"4G 20 00 00", b"41 20", b"", b"41 20 00 00 12", b"41 20 00 0", b"41-20-00-00",
             b"\xc3\xa9\xc3\xa9 00 00 00"]
    return {f"text_{i:02d}": t for i, t in enumerate(texts)}


def configuration(**changes):
    """The simulator's defaults as the configuration file holds them."""
    port = {"baud": 9600, "parity": "none", "response_time_ms": 300, "modbus_base_address": 0}
    device = lambda n: {
        "slot": n,
        "hart": {"enabled": n == 0, "master": "primary", "meter_type": 1, "preambles": 5,
                 "buffer_clear_time_s": 60},
        "formats": {"loop_current": "float_abcd", "variable_1": "float_abcd",
                    "variable_2": "float_abcd", "variable_3": "float_abcd",
                    "variable_4": "float_abcd"},
        "read_commands": [{"enabled": False, "bytes": ""} for _ in range(2)],
        "parse_format": {"address_bits": 8, "variables": [
            {"read_command": 0, "start_address": 0, "length_bytes": 4} for _ in range(4)]},
    }
    file = {
        "format": "kt730-module-configuration", "version": 1,
        "read_at": "2024-08-20T14:03:05+02:00", "tool_version": "6.0.0",
        "module": "QV:KT730-T-B-2,V1.00",
        "system": {"rs485_a": dict(port), "rs485_b": dict(port), "modbus_slave_address": 1,
                   "operating_mode": "transparent", "meter_polling_interval_ms": 1000},
        "coefficients": {"variable_1_mode": "off", "variable_1": "0.001", "variable_2": "1.000",
                         "variable_3": "1.000", "variable_4": "1.000"},
        "devices": [device(n) for n in range(5)],
        "monitoring": [{"row": r, "enabled": False, "command": ""} for r in range(1, 7)],
        "current_outputs": {"a": {"channel": "variable_1"}, "b": {"channel": "off"}},
        "calibration": {"a": {"at_4_ma": 800, "at_20_ma": 4000},
                        "b": {"at_4_ma": 800, "at_20_ma": 4000}},
        "production": {"serial_number": 0, "inspector": 1},
    }
    for path, value in changes.items():
        node = file
        keys = [int(k) if k.isdigit() else k for k in path.split("__")]
        for key in keys[:-1]:
            node = node[key]
        node[keys[-1]] = value
    return (json.dumps(file, indent=2, ensure_ascii=False) + "\n").encode()


def config_file():
    valid = configuration()
    custom = configuration(
        system__rs485_b__baud=115200, system__rs485_b__parity="even",
        system__operating_mode="monitoring_to_modbus", system__meter_polling_interval_ms=19980,
        coefficients__variable_1_mode="coefficient_x100", coefficients__variable_2=".5000",
        devices__2__formats__variable_4="abs_float_cdab",
        devices__2__read_commands__1={"enabled": True,
                                      "bytes": "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E"},
        devices__2__parse_format__variables__1={"read_command": 2, "start_address": 41,
                                                 "length_bytes": 8},
        monitoring__0={"row": 1, "enabled": True, "command": "01 03 00 00 00 0A C5 CD"},
        module="QV:\u00b0C \"m\u00b3/h\"\n", read_at="")
    return {
        "valid": valid,
        "valid_custom": custom,
        "cut_short": valid[:len(valid) // 2],
        "out_of_range": configuration(system__modbus_slave_address=248,
                                      devices__3__hart__preambles=12,
                                      system__meter_polling_interval_ms=30),
        "wrong_types": configuration(system__rs485_a__baud="9600", coefficients__variable_2=1.0,
                                     monitoring__2__command="01 0G", devices__4=[]),
        "later_version": configuration(version=2),
        "unknown_keys": configuration(comment="spare", devices__1__hart__colour="blue"),
        "key_twice": valid.replace(b'"baud": 9600,', b'"baud": 9600, "baud": 19200,', 1),
        "not_an_object": b"[1, 2, {\"format\": null}]",
    }


def telnet_codec():
    """What a device server sends: a greeting, the line's confirmations, data with 0xFF doubled,
    commands inside data. The first byte picks how many of the next bytes give the piece sizes."""
    greeting = bytes.fromhex("fffb03fffd03fffb01fffe01fffd00fffb00fffd2c")
    confirmations = bytes.fromhex("fffa2c6500004b00fff0fffa2c6608fff0fffa2c6703fff0"
                                  "fffa2c6801fff0fffa2c6b00fff0")
    hart_reply = bytes.fromhex("ffffffffffffffff0680000e")
    return {
        "greeting": b"\x00" + greeting,
        "greeting_cut": b"\x03\x00\x01\x02" + greeting + confirmations,
        "confirmations": b"\x00" + confirmations,
        "hart_reply": b"\x02\x05\x00" + hart_reply,
        "mixed": b"\x01\x00" + b"RS1\r\x00\n" + bytes.fromhex("fff1fffd18fffa2cffff") + b"OK",
        "open_subnegotiation": b"\x00" + bytes.fromhex("fffa2c01") + bytes(64),
    }


def units_file():
    return {
        "valid": b"port,slave_address,tag\n/dev/ttyUSB0,11,pump-1\n/dev/ttyUSB1,12,\n",
        "quoted_bom_crlf": b'\xef\xbb\xbftag , Slave_Address,PORT\r\n"pump ""A"", north",5,'
                           b'"/dev/ttyUSB0"\r\n\r\nb,6,tcp://10.0.0.5:4001\r\n',
        "bad_rows": b'port,slave_address\n/dev/ttyUSB0,248\n/dev/ttyUSB0,0x10\n,3\n"open,1\n',
        "bad_header": b"port,address\n/dev/ttyUSB0,5\n",
        "same_address": b"port,slave_address\n/dev/ttyUSB0,5\n/dev/ttyUSB1,5\n",
    }


def main():
    corpora = {"fuzz_units_file": units_file(), "fuzz_telnet_codec": telnet_codec(), "fuzz_receive_path": receive_path(), "fuzz_sim_module": sim_module(),
               "fuzz_hex_input": hex_input(), "fuzz_int_text": int_text(),
               "fuzz_number_text": number_text(), "fuzz_ieee754_input": ieee754_input(),
               "fuzz_module_client": module_client(), "fuzz_config_file": config_file()}
    for target, seeds in corpora.items():
        directory = ROOT / target
        shutil.rmtree(directory, ignore_errors=True)
        directory.mkdir(parents=True)
        for name, data in seeds.items():
            (directory / name).write_bytes(data)
        print(f"{target}: {len(seeds)} seeds")


if __name__ == "__main__":
    main()

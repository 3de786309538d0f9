"""Field texts cross into the engine as UTF-8 bytes. Bytes that are not
UTF-8 (a parameter file may hold any) come back as lone surrogates and
return to the same bytes, so no text changes on its way through Python."""


def encode(text: str) -> bytes:
    return text.encode("utf-8", "surrogateescape")


def decode(data: bytes) -> str:
    return data.decode("utf-8", "surrogateescape")

"""The panel: 37 field texts and the two selections, as a mapping."""

from __future__ import annotations

import operator
from collections.abc import Mapping
from typing import Any, Dict, Iterable, Iterator, List, Optional, Tuple, Union

from . import _fields, _text

Value = Union[str, int]  # a field's text, or a selection's item
Settings = Union[Mapping[str, Any], Iterable[Tuple[str, Any]]]


def field_text(name: str, value: object) -> str:
    if isinstance(value, str):
        _text.encode(value)  # a text the engine cannot hold fails here, not in a draw
        return value
    if not isinstance(value, bool):
        try:
            return str(operator.index(value))  # type: ignore[arg-type]
        except TypeError:
            pass
    raise TypeError(f"{name} takes a text or an integer, not {type(value).__name__} {value!r}")


def selection(name: str, value: object) -> int:
    last = _fields.SELECTIONS[name]
    try:
        if isinstance(value, bool):
            raise TypeError
        number = operator.index(value)  # type: ignore[arg-type]
    except TypeError:
        raise TypeError(f"{name} takes an integer 0 to {last}, not {value!r}") from None
    if not 0 <= number <= last:
        raise ValueError(f"{name} takes 0 to {last}, not {number}")
    return number


class Panel(Mapping):  # type: ignore[type-arg]
    """The 37 field texts and the two selections the draws read.

    Keys are ``Edit1`` ... ``Edit37`` (the names parameter files use), then
    ``type`` (spiral type: 0 Bernoulli's, 1 Archemedes's) and ``mask`` (region
    mask: 0, 1 or 2). A field is also found by its alias (``panel["k1"]`` is
    ``panel["Edit3"]``). Field values are texts; an integer given is stored as
    its decimal text. A text is not checked until a draw reads it, as in the
    window. A new panel holds the window's defaults.

    Parameters
    ----------
    settings : mapping or iterable of (name, value) pairs, optional
        Fields and selections by ``EditN``, alias, ``type`` or ``mask``.
    **names
        Further settings by name, applied after `settings`.

    Notes
    -----
    The panels a `Figure` or a `Record` holds are read-only: setting a key
    raises TypeError, and they are hashable. ``copy()`` gives a panel to
    change.
    """

    __slots__ = ("_texts", "_selections", "_read_only")

    def __init__(self, settings: Settings = (), /, **names: Any) -> None:
        self._texts: List[str] = [f.default for f in _fields.FIELDS]
        self._selections: Dict[str, int] = {"type": 0, "mask": 1}
        self._read_only = False
        self.update(settings, **names)

    def __getitem__(self, name: str) -> Value:
        key = _fields.key(name)
        return self._selections[key] if isinstance(key, str) else self._texts[key - 1]

    def __setitem__(self, name: str, value: Value) -> None:
        key = _fields.key(name)
        if self._read_only:
            raise TypeError("this panel is part of a figure or record and is read-only: copy() it to change it")
        if isinstance(key, str):
            self._selections[key] = selection(key, value)
        else:
            self._texts[key - 1] = field_text(name, value)

    def __iter__(self) -> Iterator[str]:
        yield from (f.name for f in _fields.FIELDS)
        yield from self._selections

    def __len__(self) -> int:
        return _fields.COUNT + len(self._selections)

    def __contains__(self, name: object) -> bool:
        try:
            _fields.key(name)
        except KeyError:
            return False
        return True

    def __eq__(self, other: object) -> bool:
        if isinstance(other, Panel):
            return self._texts == other._texts and self._selections == other._selections
        return super().__eq__(other)

    def __hash__(self) -> int:
        if not self._read_only:
            raise TypeError("a panel that may change is unhashable; a figure's or record's panel is hashable")
        return hash((tuple(self._texts), self._selections["type"], self._selections["mask"]))

    def __reduce__(self) -> Tuple[Any, ...]:
        return (_restore, (self._texts, self._selections["type"], self._selections["mask"], self._read_only))

    @property
    def read_only(self) -> bool:
        """True for the panel of a figure or record, which no one changes."""
        return self._read_only

    def update(self, settings: Settings = (), /, **names: Any) -> None:
        """Sets fields and selections from a mapping or pairs, then from names.

        Parameters
        ----------
        settings : mapping or iterable of (name, value) pairs, optional
            Fields and selections by ``EditN``, alias, ``type`` or ``mask``.
        **names
            Further settings by name.
        """
        if isinstance(settings, Panel):
            # Another panel's texts and selections are valid as they are: copied
            # whole, not key by key (render() copies a panel every time).
            if self._read_only:
                raise TypeError("this panel is part of a figure or record and is read-only: copy() it to change it")
            self._texts = list(settings._texts)
            self._selections = dict(settings._selections)
            settings = ()
        pairs = settings.items() if isinstance(settings, Mapping) else settings
        for name, value in pairs:
            self[name] = value
        for name, value in names.items():
            self[name] = value

    def copy(self) -> Panel:
        """A panel with the same texts and selections that may be changed.

        Returns
        -------
        Panel
        """
        return Panel(self)

    def to_dict(self) -> Dict[str, Value]:
        """Every key with its value.

        Returns
        -------
        dict
            ``EditN`` texts, then ``type`` and ``mask``.
        """
        return dict(self.items())

    @classmethod
    def from_dict(cls, settings: Mapping[str, Value]) -> Panel:
        """A panel from a mapping by ``EditN`` or alias.

        Parameters
        ----------
        settings : mapping
            Keys left out keep their defaults.

        Returns
        -------
        Panel
        """
        return cls(settings)

    def __repr__(self) -> str:
        changed = [f"{f.alias}={t!r}" for f, t in zip(_fields.FIELDS, self._texts) if t != f.default]
        changed += [f"type={self['type']}"] if self["type"] != 0 else []
        changed += [f"mask={self['mask']}"] if self["mask"] != 1 else []
        return f"kestrune.Panel({', '.join(changed)})"


def _restore(texts: List[str], spiral_type: int, region_mask: int, read_only: bool) -> Panel:
    panel = Panel()
    panel._texts = list(texts)
    panel._selections = {"type": spiral_type, "mask": region_mask}
    panel._read_only = read_only
    return panel


def read_only(panel: Optional[Settings]) -> Panel:
    """A read-only panel with these settings (the panel itself when it is one)."""
    if isinstance(panel, Panel) and panel._read_only:
        return panel
    result = Panel(panel or ())
    result._read_only = True
    return result


def engine_texts(panel: Panel) -> List[bytes]:
    """The 37 texts as the engine takes them."""
    return [_text.encode(t) for t in panel._texts]


def selections(panel: Panel) -> Tuple[int, int]:
    """The spiral type and the region mask."""
    return panel._selections["type"], panel._selections["mask"]


def from_engine(texts: Iterable[bytes], spiral_type: int, region_mask: int) -> Panel:
    """The read-only panel the engine's texts and these selections make."""
    return _restore([_text.decode(t) for t in texts], spiral_type, region_mask, True)


def with_texts(texts: Mapping[int, bytes], spiral_type: Optional[int], region_mask: Optional[int]) -> Panel:
    """The read-only panel of the defaults changed by a file's texts (field
    number -> bytes) and selections (None where it sets none)."""
    panel = Panel()
    panel._texts = [_text.decode(texts[n]) if n in texts else t for n, t in enumerate(panel._texts, 1)]
    if spiral_type is not None:
        panel["type"] = spiral_type
    if region_mask is not None:
        panel["mask"] = region_mask
    panel._read_only = True
    return panel

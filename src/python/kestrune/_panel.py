"""The panel: 37 field texts and the two selections, as a mapping."""

import operator
from collections.abc import Mapping

from . import _fields, _text


def _field_text(name, value):
    if isinstance(value, str):
        _text.encode(value)  # a text the engine cannot hold fails here, not in a draw
        return value
    if not isinstance(value, bool):
        try:
            return str(operator.index(value))
        except TypeError:
            pass
    raise TypeError(f"{name} takes a text or an integer, not {type(value).__name__} {value!r}")


def _selection(name, value):
    last = _fields.SELECTIONS[name]
    try:
        if isinstance(value, bool):
            raise TypeError
        value = operator.index(value)
    except TypeError:
        raise TypeError(f"{name} takes an integer 0 to {last}, not {value!r}") from None
    if not 0 <= value <= last:
        raise ValueError(f"{name} takes 0 to {last}, not {value}")
    return value


class Panel(Mapping):
    """The 37 field texts and the two selections the draws read.

    Keys are `Edit1` ... `Edit37` (the names parameter files use), then
    `type` (spiral type: 0 Bernoulli's, 1 Archemedes's) and `mask` (region
    mask: 0, 1 or 2). A field is also found by its alias (`panel["k1"]` is
    `panel["Edit3"]`). Field values are texts; an integer given is stored as
    its decimal text. A text is not checked until a draw reads it, as in the
    window. A new panel holds the window's defaults.
    """

    __slots__ = ("_texts", "_selections")
    __hash__ = None

    def __init__(self, settings=(), /, **names):
        self._texts = [f.default for f in _fields.FIELDS]
        self._selections = {"type": 0, "mask": 1}
        self.update(settings, **names)

    def __getitem__(self, name):
        key = _fields.key(name)
        return self._selections[key] if isinstance(key, str) else self._texts[key - 1]

    def __setitem__(self, name, value):
        key = _fields.key(name)
        if isinstance(key, str):
            self._selections[key] = _selection(key, value)
        else:
            self._texts[key - 1] = _field_text(name, value)

    def __iter__(self):
        yield from (f.name for f in _fields.FIELDS)
        yield from self._selections

    def __len__(self):
        return _fields.COUNT + len(self._selections)

    def __contains__(self, name):
        try:
            _fields.key(name)
        except KeyError:
            return False
        return True

    def update(self, settings=(), /, **names):
        """Sets fields and selections from a mapping or pairs, then from names."""
        pairs = settings.items() if isinstance(settings, Mapping) else settings
        for name, value in pairs:
            self[name] = value
        for name, value in names.items():
            self[name] = value

    def copy(self):
        return Panel(self)

    def to_dict(self):
        """Every key with its value: `EditN` texts, then `type` and `mask`."""
        return dict(self.items())

    @classmethod
    def from_dict(cls, settings):
        """A panel from a mapping by `EditN` or alias; keys left out keep their defaults."""
        return cls(settings)

    def __repr__(self):
        changed = [f"{f.alias}={t!r}" for f, t in zip(_fields.FIELDS, self._texts) if t != f.default]
        changed += [f"type={self['type']}"] if self["type"] != 0 else []
        changed += [f"mask={self['mask']}"] if self["mask"] != 1 else []
        return f"kestrune.Panel({', '.join(changed)})"

    def _engine_texts(self):
        return [_text.encode(t) for t in self._texts]

    @classmethod
    def _from_engine(cls, texts, spiral_type, region_mask):
        panel = cls()
        panel._texts = [_text.decode(t) for t in texts]
        panel._selections = {"type": spiral_type, "mask": region_mask}
        return panel

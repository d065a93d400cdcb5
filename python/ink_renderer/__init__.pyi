from collections.abc import Iterable, Iterator, Mapping, Sequence
from os import PathLike
from typing import Any, Literal, Optional, Tuple, Union

import numpy as np
import numpy.typing as npt

MAX_SIDE: int

class InkFileError(ValueError):
    file: str
    place: str

Stroke = Union[npt.ArrayLike, Mapping[str, Any]]
Drawing = Union["Document", "QuickDrawRecord", Mapping[str, Any], Sequence[Stroke]]
Size = Union[int, Tuple[int, int]]
Mode = Literal["L", "RGBA"]

class Document:
    def __init__(self, strokes: Sequence[Stroke], columns: Optional[bool] = None) -> None: ...
    @property
    def strokes(self) -> list[npt.NDArray[np.float32]]: ...
    @property
    def widths(self) -> list[Optional[float]]: ...
    @property
    def colors(self) -> list[int]: ...
    @property
    def highlighters(self) -> list[bool]: ...
    @property
    def ids(self) -> list[int]: ...
    @property
    def canvas(self) -> Optional[Tuple[float, float, float, float]]: ...
    @property
    def warnings(self) -> list[str]: ...
    @property
    def notes(self) -> list[str]: ...
    @property
    def point_count(self) -> int: ...
    def __len__(self) -> int: ...

class QuickDrawRecord:
    @property
    def word(self) -> str: ...
    @property
    def countrycode(self) -> str: ...
    @property
    def recognized(self) -> Optional[bool]: ...
    @property
    def key_id(self) -> str: ...
    @property
    def timestamp(self) -> str: ...
    @property
    def raw(self) -> bool: ...
    @property
    def strokes(self) -> list[npt.NDArray[np.float32]]: ...
    @property
    def drawing(self) -> Document: ...

class QuickDrawReader(Iterator[QuickDrawRecord]):
    def __iter__(self) -> QuickDrawReader: ...
    def __next__(self) -> QuickDrawRecord: ...
    @property
    def line(self) -> int: ...

def read(path: Union[str, PathLike[str]]) -> Document: ...
def quickdraw(path: Union[str, PathLike[str]]) -> QuickDrawReader: ...
def available_threads() -> int: ...
def render(
    drawing: Drawing,
    size: Size = (256, 256),
    *,
    fit: Union[bool, Literal["points", "inkr"]] = True,
    margin: float = 2.0,
    pen_width: float = 2.0,
    min_width: float = 1.0,
    invert: bool = False,
    mode: Mode = "L",
    smooth: bool = True,
    dot_segments: Optional[int] = None,
    spacing: Optional[float] = None,
    columns: Optional[bool] = None,
    canvas: Optional[Tuple[float, float, float, float]] = None,
    out: Optional[npt.NDArray[np.uint8]] = None,
) -> npt.NDArray[np.uint8]: ...
def render_many(
    drawings: Iterable[Drawing],
    size: Size = (256, 256),
    *,
    threads: int = 0,
    fit: Union[bool, Literal["points", "inkr"]] = True,
    margin: float = 2.0,
    pen_width: float = 2.0,
    min_width: float = 1.0,
    invert: bool = False,
    mode: Mode = "L",
    smooth: bool = True,
    dot_segments: Optional[int] = None,
    spacing: Optional[float] = None,
    columns: Optional[bool] = None,
    canvas: Optional[Tuple[float, float, float, float]] = None,
    out: Optional[npt.NDArray[np.uint8]] = None,
) -> npt.NDArray[np.uint8]: ...
def render_iter(
    drawings: Iterable[Drawing],
    size: Size = (256, 256),
    *,
    batch: int = 1024,
    threads: int = 0,
    fit: Union[bool, Literal["points", "inkr"]] = True,
    margin: float = 2.0,
    pen_width: float = 2.0,
    min_width: float = 1.0,
    invert: bool = False,
    mode: Mode = "L",
    smooth: bool = True,
    dot_segments: Optional[int] = None,
    spacing: Optional[float] = None,
    columns: Optional[bool] = None,
    canvas: Optional[Tuple[float, float, float, float]] = None,
) -> Iterator[npt.NDArray[np.uint8]]: ...
def tessellate(
    drawing: Drawing,
    *,
    smooth: bool = True,
    pen_width: float = 2.0,
    min_width: float = 0.0,
    columns: Optional[bool] = None,
) -> Tuple[npt.NDArray[np.float32], npt.NDArray[np.uint32]]: ...
def hit(
    drawing: Drawing,
    rect: Tuple[float, float, float, float],
    *,
    smooth: bool = True,
    dot_segments: Optional[int] = None,
    spacing: float = 1.0,
    pen_width: float = 2.0,
    min_width: float = 0.0,
    columns: Optional[bool] = None,
) -> list[int]: ...

#pragma once

// What the program draws of its controls itself: the focus rings of the push buttons, check boxes and
// spin edits, and a check box larger than the system draws its box.

#include "DesignLook.h"
#include "Win32.h"

#include <commctrl.h>

#include <initializer_list>

// A system colour as the design's colours are given.
quorvel::Rgb ToRgb(COLORREF c);

// The focus ring's colour over what it lies on (a themed button is drawn in its theme's face, whatever
// the scheme; an edit box's ring lies on its field): quorvel::FocusRingColor of the scheme's text.
COLORREF FocusColor(std::initializer_list<quorvel::Rgb> under);

// The width of every focus ring, scaled with the layout and never thinner than the design's.
int FocusRingWidth(int layoutDpi);

// A band of `width` pixels just inside `outer`.
void FrameBand(HDC dc, RECT outer, int width, COLORREF color);

// Whether the button is a check box rather than a push button.
bool IsCheckBox(HWND button);

// A check box's ring in its parent's client coordinates.
RECT CheckBoxRingInParent(HWND box, int layoutDpi);

// The focus ring: on a push button over its border, on a check box around its box and caption. What
// of a check box's ring lies outside its window, its parent draws (DrawCheckBoxRingOutside).
void DrawFocusRing(HWND button, int layoutDpi);

// The part of a focused check box's ring that lies outside its window, drawn in its parent.
void DrawCheckBoxRingOutside(HWND box, int layoutDpi);

// NM_CUSTOMDRAW of a button, sent to its window: a check box whose layout is larger than the system
// draws its box (a font larger than the design's) is drawn whole at its layout's size. Everything else
// is left to the system.
LRESULT DrawButton(const NMCUSTOMDRAW& draw, int layoutDpi, int dpi);

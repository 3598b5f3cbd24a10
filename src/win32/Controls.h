#pragma once

// The controls the windows are made of, one class to a file: the label, check box, push button and
// spin edit, on TControl, their common base; and what the program draws of them itself.
#include "ControlDrawing.h"
#include "TButton.h"
#include "TCheckBox.h"
#include "TControl.h"
#include "TLabel.h"
#include "TSpinEdit.h"

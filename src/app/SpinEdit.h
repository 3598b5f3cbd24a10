#pragma once

#include "SpinEditValue.h"

#include <QAbstractSpinBox>

class QAccessibleEvent;
class QAccessibleInterface;

// A whole-number spin box that never corrects what the user typed or pasted: the text stays as it is,
// and the value is read from it with its window's regional settings, limited to MinValue..MaxValue
// (quorvel::SpinEditValue). Text that is not a number keeps the previous value.
class TSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
    // Properties so that a window design can set them.
    Q_PROPERTY(int MinValue READ MinValue WRITE SetMinValue)
    Q_PROPERTY(int MaxValue READ MaxValue WRITE SetMaxValue)
    Q_PROPERTY(int Increment READ Increment WRITE SetIncrement)
    Q_PROPERTY(int Value READ Value WRITE SetValue)

public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    // The value rounded to the nearest whole number, an exact half to the even neighbour.
    int Value() const;
    // Limits the value to the range; a value equal to the present one leaves the text alone.
    void SetValue(int value);

    int MinValue() const { return value_.MinValue(); }
    void SetMinValue(int minValue);
    int MaxValue() const { return value_.MaxValue(); }
    void SetMaxValue(int maxValue);
    int Increment() const { return value_.Increment(); }
    void SetIncrement(int increment) { value_.SetIncrement(increment); }

    // What screen readers are told of a spin edit (the application object installs it): its value,
    // range and step, and its text as an editable text.
    static QAccessibleInterface* AccessibleFactory(const QString& className, QObject* object);
    // Whether a screen reader's event only tells of the caret or the selection that a box's new text
    // moved as it showed a new value (a step, or a value set by the program): the value's own change
    // tells the reader all of it, and a second event would have the value read out twice.
    static bool EchoesNewValue(const QAccessibleEvent& event);

    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    void stepBy(int steps) override;

protected:
    bool event(QEvent* event) override;
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    const quorvel::TFormatSettings& FormatSettings() const;
    void TextChanged(const QString& text);
    void ShowValue();

    quorvel::SpinEditValue value_;
    quorvel::WheelSteps wheel_;
    bool showingValue_ = false;
};

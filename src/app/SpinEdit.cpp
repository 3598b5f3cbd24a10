#include "SpinEdit.h"

#include "NumberText.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

namespace {

bool IsTypable(QChar c) {
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-';
}

// The line edit's own test for a key whose text it inserts; control characters and Ctrl chords are
// commands (backspace, tab, cut, paste, undo, select all, ...) and must reach it unfiltered.
bool InsertsText(const QKeyEvent* event) {
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const QChar::Category category = text.front().category();
    if (category == QChar::Other_Format)
        return true;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    return category != QChar::Other_Control;
}

} // namespace

TSpinEdit::TSpinEdit(QWidget* parent)
    : QAbstractSpinBox(parent) {
    connect(lineEdit(), &QLineEdit::textChanged, this, &TSpinEdit::TextChanged);
    lineEdit()->setText(QStringLiteral("0"));
}

int TSpinEdit::Value() const {
    // FValue always lies within the int range; the default rounding mode sends halves to even.
    return static_cast<int>(std::nearbyint(FValue));
}

void TSpinEdit::SetValue(int value) {
    ChangeValue(value);
}

void TSpinEdit::SetMinValue(int value) {
    FMinValue = value;
    ChangeValue(FValue);
}

void TSpinEdit::SetMaxValue(int value) {
    FMaxValue = value;
    ChangeValue(FValue);
}

QValidator::State TSpinEdit::validate(QString&, int&) const {
    // Any text may stand; TextChanged decides what it is worth.
    return QValidator::Acceptable;
}

void TSpinEdit::fixup(QString&) const {}

void TSpinEdit::stepBy(int steps) {
    ChangeValue(Value() + static_cast<double>(steps) * FIncrement);
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const {
    if (isReadOnly())
        return StepNone;
    StepEnabled enabled = StepNone;
    if (Value() < FMaxValue)
        enabled |= StepUpEnabled;
    if (Value() > FMinValue)
        enabled |= StepDownEnabled;
    return enabled;
}

void TSpinEdit::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    if (InsertsText(event) && !std::all_of(text.cbegin(), text.cend(), IsTypable)) {
        event->accept();
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}

bool TSpinEdit::event(QEvent* event) {
    if (event->type() != QEvent::InputMethod)
        return QAbstractSpinBox::event(event);
    // An input method commits text without key events; it gets the same filter as typing.
    auto* input = static_cast<QInputMethodEvent*>(event);
    QString commit = input->commitString();
    commit.removeIf([](QChar c) { return !IsTypable(c); });
    if (commit.size() == input->commitString().size())
        return QAbstractSpinBox::event(input);
    QInputMethodEvent filtered(input->preeditString(), input->attributes());
    filtered.setCommitString(commit, input->replacementStart(), input->replacementLength());
    const bool handled = QAbstractSpinBox::event(&filtered);
    input->setAccepted(filtered.isAccepted());
    return handled;
}

void TSpinEdit::TextChanged(const QString& text) {
    const double read = quorvel::DecimalFromText(text.toStdString(), FValue);
    // "nan" is accepted as a number but names no value to keep.
    if (std::isnan(read))
        return;
    const double limited = Limited(read);
    if (limited != FValue) {
        FValue = limited;
        update(); // the arrow buttons may change between enabled and disabled
    }
}

void TSpinEdit::ChangeValue(double value) {
    const double limited = Limited(value);
    if (limited == FValue)
        return;
    FValue = limited;
    lineEdit()->setText(QString::fromStdString(quorvel::IntegerText(Value())));
    update();
}

double TSpinEdit::Limited(double value) const {
    // Max wins over an inverted range, so the value stays a finite whole-number range either way.
    return std::min(std::max(value, static_cast<double>(FMinValue)), static_cast<double>(FMaxValue));
}

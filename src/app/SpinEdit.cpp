#include "SpinEdit.h"

#include "Form.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>

#include <algorithm>
#include <optional>

namespace {

bool IsTypable(QChar c) {
    return quorvel::SpinEditValue::Typable(c.unicode());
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

// The key's step, for a step key without Shift, Ctrl or Alt.
std::optional<quorvel::StepKey> StepKeyOf(const QKeyEvent* event) {
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return std::nullopt;
    switch (event->key()) {
    case Qt::Key_Up:
        return quorvel::StepKey::Up;
    case Qt::Key_Down:
        return quorvel::StepKey::Down;
    case Qt::Key_PageUp:
        return quorvel::StepKey::PageUp;
    case Qt::Key_PageDown:
        return quorvel::StepKey::PageDown;
    default:
        return std::nullopt;
    }
}

// What a screen reader learns of the box: its name (from the label whose buddy it is), its value,
// range and step, and its text as an editable text, read, selected and edited as the line edit inside
// it is. The toolkit's own spin box interface would read a value and a range this box does not keep.
class SpinEditAccessible : public QAccessibleWidget,
                           public QAccessibleValueInterface,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
public:
    explicit SpinEditAccessible(TSpinEdit* box)
        : QAccessibleWidget(box, QAccessible::SpinBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        switch (type) {
        case QAccessible::ValueInterface:
            return static_cast<QAccessibleValueInterface*>(this);
        case QAccessible::TextInterface:
            return static_cast<QAccessibleTextInterface*>(this);
        case QAccessible::EditableTextInterface:
            return static_cast<QAccessibleEditableTextInterface*>(this);
        default:
            return QAccessibleWidget::interface_cast(type);
        }
    }
    QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Value)
            return Box()->text();
        return QAccessibleWidget::text(type);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !Box()->isReadOnly();
        state.readOnly = Box()->isReadOnly();
        state.selectableText = true;
        return state;
    }

    QVariant currentValue() const override { return Box()->Value(); }
    void setCurrentValue(const QVariant& value) override { Box()->SetValue(value.toInt()); }
    QVariant maximumValue() const override { return Box()->MaxValue(); }
    QVariant minimumValue() const override { return Box()->MinValue(); }
    QVariant minimumStepSize() const override { return Box()->Increment(); }

    // The text interface the toolkit gives a plain line edit, which it leaves out for the one in a spin
    // box; the boundaries (characters, words) are the interface's own.
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index == 0 && Edit()->hasSelectedText()) {
            *start = Edit()->selectionStart();
            *end = Edit()->selectionEnd();
        }
    }
    int selectionCount() const override { return Edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override {
        if (index == 0)
            Edit()->deselect();
    }
    void setSelection(int index, int start, int end) override {
        if (index == 0)
            Edit()->setSelection(start, end - start);
    }
    int cursorPosition() const override { return Edit()->cursorPosition(); }
    void setCursorPosition(int position) override { Edit()->setCursorPosition(position); }
    QString text(int start, int end) const override { return Edit()->text().mid(start, end - start); }
    int characterCount() const override { return int(Edit()->text().size()); }
    QRect characterRect(int offset) const override {
        const QString text = Edit()->text();
        if (offset < 0 || offset >= text.size())
            return {};
        const QFontMetrics metrics(Edit()->font());
        const QRect inside = Edit()->contentsRect();
        const int left = inside.left() + kTextMargin + metrics.horizontalAdvance(text.left(offset));
        const QRect character(left, inside.top(), metrics.horizontalAdvance(text.mid(offset, 1)),
                              inside.height());
        return QRect(Edit()->mapToGlobal(character.topLeft()), character.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        for (int offset = 0; offset < characterCount(); ++offset) {
            if (characterRect(offset).contains(point))
                return offset;
        }
        return -1;
    }
    void scrollToSubstring(int, int) override {} // the few digits always show
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }

    void deleteText(int start, int end) override { replaceText(start, end, {}); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override {
        Edit()->setText(Edit()->text().replace(start, end - start, text));
    }

private:
    TSpinEdit* Box() const { return static_cast<TSpinEdit*>(widget()); }
    QLineEdit* Edit() const { return Box()->findChild<QLineEdit*>(); }

    static constexpr int kTextMargin = 2; // a line edit's space between its frame and its text
};

void ValueChanged(TSpinEdit* box) {
    QAccessibleValueChangeEvent event(box, box->Value());
    QAccessible::updateAccessibility(&event);
}

} // namespace

QAccessibleInterface* TSpinEdit::AccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("TSpinEdit") && object && object->isWidgetType())
        return new SpinEditAccessible(static_cast<TSpinEdit*>(object));
    return nullptr;
}

bool TSpinEdit::EchoesNewValue(const QAccessibleEvent& event) {
    if (event.type() != QAccessible::TextCaretMoved && event.type() != QAccessible::TextSelectionChanged)
        return false;
    // The line edit's own events, or the box's for it.
    QObject* object = event.object();
    auto* box = qobject_cast<TSpinEdit*>(object);
    if (!box && object)
        box = qobject_cast<TSpinEdit*>(object->parent());
    return box && box->showingValue_;
}

TSpinEdit::TSpinEdit(QWidget* parent)
    : QAbstractSpinBox(parent) {
    connect(lineEdit(), &QLineEdit::textChanged, this, &TSpinEdit::TextChanged);
    lineEdit()->setText(QStringLiteral("0"));
}

int TSpinEdit::Value() const {
    return value_.Value();
}

void TSpinEdit::SetValue(int newValue) {
    if (value_.SetValue(newValue))
        ShowValue();
}

void TSpinEdit::SetMinValue(int minValue) {
    if (value_.SetMinValue(minValue))
        ShowValue();
}

void TSpinEdit::SetMaxValue(int maxValue) {
    if (value_.SetMaxValue(maxValue))
        ShowValue();
}

QValidator::State TSpinEdit::validate(QString&, int&) const {
    // Any text may stand; TextChanged decides what it is worth.
    return QValidator::Acceptable;
}

void TSpinEdit::fixup(QString&) const {}

void TSpinEdit::stepBy(int steps) {
    if (value_.Step(steps))
        ShowValue();
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const {
    if (isReadOnly())
        return StepNone;
    StepEnabled enabled = StepNone;
    if (value_.CanStepUp())
        enabled |= StepUpEnabled;
    if (value_.CanStepDown())
        enabled |= StepDownEnabled;
    return enabled;
}

void TSpinEdit::keyPressEvent(QKeyEvent* event) {
    // The step keys are the box's own: the toolkit's spin box would tell screen readers of the value a
    // second time after each step.
    if (const std::optional<quorvel::StepKey> step = StepKeyOf(event)) {
        if (!isReadOnly())
            stepBy(quorvel::SpinEditValue::KeySteps(*step));
        event->accept();
        return;
    }
    const QString text = event->text();
    if (InsertsText(event) && !std::all_of(text.cbegin(), text.cend(), IsTypable)) {
        event->accept();
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}

void TSpinEdit::wheelEvent(QWheelEvent* event) {
    const int steps = wheel_.Add(event->angleDelta().y());
    if (steps != 0 && !isReadOnly())
        stepBy(steps);
    event->accept();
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

const quorvel::TFormatSettings& TSpinEdit::FormatSettings() const {
    // A box not (yet) placed in a window of the program reads numbers with the default separators.
    static constexpr quorvel::TFormatSettings kDefaults{};
    const auto* form = dynamic_cast<const TForm*>(window());
    return form ? form->Run().formatSettings : kDefaults;
}

void TSpinEdit::TextChanged(const QString& text) {
    if (value_.FollowText(text.toStdString(), FormatSettings())) {
        update(); // the arrow buttons may change between enabled and disabled
        ValueChanged(this);
    }
}

// The new text is followed like any other, so after a step from a fraction the value becomes the
// whole number shown.
void TSpinEdit::ShowValue() {
    showingValue_ = true;
    lineEdit()->setText(QString::fromStdString(value_.Text()));
    showingValue_ = false;
    update();
    ValueChanged(this);
}

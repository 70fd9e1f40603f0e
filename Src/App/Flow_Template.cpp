/*
 * Sends the changes of the edit controls in Window to Modified, which passes them to OnModified
 * only while Notify is set. Init clears Notify, sets State, connects the timer to OnTimer with a
 * 3-second interval left stopped, and calls HookEvents, so Window must be set before Init. Every
 * hook lives under the single FHooks object, so rebuilding or freeing that object drops all of
 * them at once.
 */
#include "Flow_Template.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextEdit>

namespace {

// Passes every key press of the watched text edits on as a modification.
class TKeyHook : public QObject {
public:
    TKeyHook(QObject* parent, TFlow_Template* flow) : QObject(parent), FFlow(flow) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress)
            FFlow->Modified(watched);
        // Returning false lets the key reach the edit as usual; the filter only watches.
        return false;
    }

private:
    TFlow_Template* FFlow;
};

} // namespace

TFlow_Template::TFlow_Template() : FTimer(std::make_unique<QTimer>()) {}

TFlow_Template::~TFlow_Template() {
    // In the destructor this runs the base Clear, not an override.
    Clear();
    FHooks.reset();
    FTimer.reset();
}

void TFlow_Template::Init() {
    Notify = false;
    State = true;
    // Connections from an earlier Init are dropped first, so calling Init again does not run
    // OnTimer twice per timeout.
    QObject::disconnect(FTimer.get(), nullptr, nullptr, nullptr);
    QObject::connect(FTimer.get(), &QTimer::timeout, [this] { OnTimer(); });
    FTimer->stop();
    FTimer->setInterval(3000);
    HookEvents();
}

void TFlow_Template::HookEvents() {
    // Replacing the owner deletes the old key hook and every connection made with it as receiver,
    // so hooking again does not duplicate notices.
    FHooks = std::make_unique<QObject>();
    if (!Window)
        return;
    auto* keys = new TKeyHook(FHooks.get(), this);
    QObject* receiver = FHooks.get();
    for (QObject* child : Window->findChildren<QObject*>()) {
        if (qobject_cast<QLineEdit*>(child) && qobject_cast<QAbstractSpinBox*>(child->parent()))
            continue; // the line edit inside a spin box: the box reports its value
        if (qobject_cast<QLineEdit*>(child) || qobject_cast<QTextEdit*>(child) ||
            qobject_cast<QPlainTextEdit*>(child)) {
            child->installEventFilter(keys);
        } else if (auto* check = qobject_cast<QAbstractButton*>(child);
                   check && (qobject_cast<QCheckBox*>(child) || qobject_cast<QRadioButton*>(child))) {
            // Only check boxes and radio buttons count as modifications; push buttons do not.
            QObject::connect(check, &QAbstractButton::clicked, receiver, [this, check] { Modified(check); });
        } else if (auto* combo = qobject_cast<QComboBox*>(child)) {
            // Both signals are connected so that a change of selection and a change of typed text
            // are each reported.
            QObject::connect(combo, &QComboBox::currentIndexChanged, receiver, [this, combo] { Modified(combo); });
            QObject::connect(combo, &QComboBox::editTextChanged, receiver, [this, combo] { Modified(combo); });
        } else if (auto* spin = qobject_cast<QSpinBox*>(child)) {
            QObject::connect(spin, &QSpinBox::valueChanged, receiver, [this, spin] { Modified(spin); });
        } else if (auto* doubleSpin = qobject_cast<QDoubleSpinBox*>(child)) {
            QObject::connect(doubleSpin, &QDoubleSpinBox::valueChanged, receiver,
                             [this, doubleSpin] { Modified(doubleSpin); });
        } else if (auto* dateTime = qobject_cast<QDateTimeEdit*>(child)) {
            QObject::connect(dateTime, &QDateTimeEdit::dateTimeChanged, receiver,
                             [this, dateTime] { Modified(dateTime); });
        }
    }
}

void TFlow_Template::Modified(QObject* sender) {
    // While Notify is false, for example during Init or while a form is being filled, changes are
    // dropped without a notice.
    if (Notify && OnModified)
        OnModified(sender);
}

void TFlow_Template::Clear() {
    Items.clear();
}

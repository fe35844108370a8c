#include "examwindow/QorButton.h"

#include <QShortcutEvent>

bool TButton::event(QEvent* event)
{
    // The caption's shortcut is Alt and the letter; the shortcut map matches
    // modifiers exactly, so Shift or Ctrl with it, or the letter alone, never
    // arrive here.
    if (event->type() == QEvent::Shortcut) {
        const auto* shortcut = static_cast<QShortcutEvent*>(event);
        if (!shortcut->isAmbiguous() && shortcut->key() == QKeySequence::mnemonic(text())) {
            click();
            return true;
        }
    }
    return QPushButton::event(event);
}

#pragma once
// Collects the Qt log messages of one kind (warnings, critical messages ...) while it lives,
// instead of printing them. One at a time; window thread.

#include <QStringList>
#include <QtGlobal>

class TMessageCatcher {
public:
    explicit TMessageCatcher(QtMsgType type);
    ~TMessageCatcher();
    TMessageCatcher(const TMessageCatcher&) = delete;
    TMessageCatcher& operator=(const TMessageCatcher&) = delete;

    const QStringList& Messages() const;

private:
    QtMessageHandler FPrevious;
};

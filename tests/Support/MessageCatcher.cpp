/*
 * Installs a Qt message handler that keeps only messages of one type in file-level lists and drops
 * the others. The destructor restores the previous handler; the globals allow only one catcher at
 * a time.
 */
#include "MessageCatcher.h"

namespace {
QtMsgType gType = QtWarningMsg;
QStringList gMessages;

void Collect(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == gType)
        gMessages << text;
}
} // namespace

TMessageCatcher::TMessageCatcher(QtMsgType type) {
    gType = type;
    gMessages.clear();
    FPrevious = qInstallMessageHandler(Collect);
}

TMessageCatcher::~TMessageCatcher() {
    qInstallMessageHandler(FPrevious);
}

const QStringList& TMessageCatcher::Messages() const {
    return gMessages;
}

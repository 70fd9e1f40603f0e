/*
 * Serves the Publisher peer's logo requests. A RequestLogo text whose Size differs from the
 * configured logo file's size calls SendLogo. SendLogo opens the event's own logo, or else the
 * configured one, inside its folder and queues it as one kLogo frame. Failures become
 * notifications that are not posted again while the same one is shown.
 */
#include "Publisher_Client.h"

#include "App_Config.h"
#include "Base_Interface.h"
#include "ConfinedFile.h"
#include "Core.h"
#include "Core_Language.h"
#include "Core_SecurityManager.h"
#include "Core_SystemMessage.h"
#include "Core_TextIds.h"
#include "Net_TextMessage.h"
#include "Platform_Format.h"
#include "Platform_ProgramFolder.h"

#include <QFile>
#include <QFileInfo>

namespace {
const QString kTitle = QStringLiteral("Publisher Interface");

// Posts an information notification unless the same one is still queued or shown, so a peer
// cannot fill the director's screen by asking again and again.
void NotifyOnce(int textId, const QList<TFormatArg>& args) {
    TCore_SystemMessage* messages = Core ? Core->SystemMessage() : nullptr;
    if (!messages)
        return;
    const QString text = SafeFormat(Core->Language() ? Core->Language()->GetText(textId) : QString(), args);
    // The check matches title and formatted text, so the same cause with different arguments, e.g.
    // another file name, posts again.
    for (const auto& [title, shown] : messages->Snapshot())
        if (title == kTitle && shown == text)
            return;
    messages->Add(TSystemMessage::kInformation, kTitle, text);
}

QString ConfiguredLogoName() {
    return Core && Core->AppConfig() ? Core->AppConfig()->GetLogoFileName() : QStringLiteral("logo.gif");
}

const QString kLogoFolder = QStringLiteral("Template/Layout/Images/");

qint64 ConfiguredLogoSize() {
    return FileSizeInsideFolder(TProgramFolder::File(kLogoFolder), ConfiguredLogoName());
}
} // namespace

const TCore_LockList* TPublisher_Client::LockList() const {
    return Core && Core->SecurityManager() ? &Core->SecurityManager()->PublisherLockList() : nullptr;
}

void TPublisher_Client::HandleText(const TNet_TextMessage& message) {
    if (message.GetValue("Command").compare("RequestLogo", Qt::CaseInsensitive) != 0)
        return;
    // A peer holding a file of the same size gets nothing, because only sizes are compared and not
    // contents.
    if (message.GetInt("Size", 0) != ConfiguredLogoSize())
        SendLogo();
}

void TPublisher_Client::SendLogo() {
    // The logo is read only from its images folder: the file opened, links resolved, lies there.
    QString folder = TProgramFolder::File(kLogoFolder);
    QString name = ConfiguredLogoName();
    if (Server()) {
        const QString own = Server()->Blackboard().EventData().OwnLogoFile;
        if (!own.isEmpty()) {
            // With no '/', lastIndexOf gives -1, so the folder part is empty and the whole text is
            // the name.
            const qsizetype slash = own.lastIndexOf('/');
            folder = TProgramFolder::File(own.left(slash + 1));
            name = own.mid(slash + 1);
        }
    }
    QFile file;
    if (!OpenFileInsideFolder(folder, name, file)) {
        NotifyOnce(TextId::kPublisherLogoMissing, {folder + name});
        return;
    }
    if (file.size() >= kMaxLogoBytes) {
        NotifyOnce(TextId::kPublisherLogoTooLarge, {qlonglong(file.size()), 15});
        return;
    }
    // The file is below kMaxLogoBytes here, so reading that many takes all of it.
    QueueFrame(*NewNetMessage(TNetMessage::kLogo, file.read(kMaxLogoBytes)));
}

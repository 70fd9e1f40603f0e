// "Decoder.ini": any bytes load into a list of decoders; the list saved and loaded again holds the
// same decoders with the same settings.

#include "DecoderList.h"
#include "FuzzSupport.h"
#include "Platform_ProgramFolder.h"

#include <QFile>
#include <QStringList>

namespace {

// Two lines per decoder cover its name, address, COM device, the numeric settings read with load()
// and whether it is active; equal lists before and after a reload mean every one of these
// survived.
QStringList Describe(const TDecoderList& list) {
    QStringList lines;
    for (int i = 0; i < list.Count(); ++i) {
        const TDecoder* d = list.Item(i);
        lines << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                     .arg(d->Name(), d->Address(), d->ComDevice())
                     .arg(d->DecoderType.load())
                     .arg(d->InterfaceType.load())
                     .arg(d->Port.load())
                     .arg(d->ComPort.load())
                     .arg(d->BaudRate.load())
                     .arg(d->Active())
              << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                     .arg(d->DataBits.load())
                     .arg(d->StopBits.load())
                     .arg(d->Parity.load())
                     .arg(d->SWFlow.load())
                     .arg(d->WFlow.load())
                     .arg(d->WatchDog.load())
                     .arg(d->IgnoreWrongCRC.load())
                     .arg(d->ShowSystemMessage.load())
                     .arg(d->LogCommunication.load());
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSupport::ProgramFolder();
    // The input bytes become the decoder file that Load reads, with the path's separators mapped
    // for the platform.
    FuzzSupport::WriteInput(TProgramFolder::MapSeparators(QString::fromLatin1(TDecoderList::kFileName)), data, size);
    QStringList first;
    {
        TDecoderList list;
        list.Load();
        // Whatever the bytes, loading must leave at least one decoder.
        FUZZ_CHECK(list.Count() > 0);
        list.SaveAll();
        // Described after saving, and inside a scope so this list is gone before the second one
        // loads the saved file.
        first = Describe(list);
    }
    TDecoderList again;
    again.Load();
    FUZZ_CHECK_SAME(first, Describe(again));
    return 0;
}

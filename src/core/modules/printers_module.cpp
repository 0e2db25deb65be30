#include "core/modules/printers_module.h"

#include "core/modules/modules.h"

#include <mutex>

namespace {

// The link is made when the first call needs it; asking what is connected before that needs
// no module, since nothing can be.
class LazyBluetooth final : public BluetoothPrinting
{
public:
    QCoro::Task<QList<BluetoothDevice>> pairedDevices() override { return link().pairedDevices(); }
    QCoro::Task<std::optional<QString>> connectedAddress() override
    {
        if (!m_link)
            return noLink();
        return m_link->connectedAddress();
    }
    QCoro::Task<bool> connect(QString address) override { return link().connect(std::move(address)); }
    QCoro::Task<bool> write(QByteArray bytes) override { return link().write(std::move(bytes)); }
    QCoro::Task<void> disconnect() override
    {
        if (!m_link)
            return nothingToEnd();
        return m_link->disconnect();
    }

private:
    static QCoro::Task<std::optional<QString>> noLink() { co_return std::nullopt; }
    static QCoro::Task<void> nothingToEnd() { co_return; }

    BluetoothPrinting &link()
    {
        if (!m_link)
            m_link = Modules::printers().bluetooth(BluetoothTimeouts{});
        return *m_link;
    }

    std::unique_ptr<BluetoothPrinting> m_link;
};

#if !defined(_WIN32)
// Jobs are opened on workers, one at a time per thread: the queue is made once, under a lock.
class LazyCupsSpooler final : public RawSpooler
{
public:
    std::unique_ptr<RawPrinterHandle> open(const QString &printerName) override { return queue().open(printerName); }

private:
    RawSpooler &queue()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_queue)
            m_queue = Modules::printers().cupsSpooler(QString(), nullptr);
        return *m_queue;
    }

    std::mutex m_mutex;
    std::shared_ptr<RawSpooler> m_queue;
};
#endif

} // namespace

namespace Modules {

std::shared_ptr<BluetoothPrinting> lazyBluetooth()
{
    return std::make_shared<LazyBluetooth>();
}

#if !defined(_WIN32)
std::shared_ptr<RawSpooler> lazyCupsSpooler()
{
    return std::make_shared<LazyCupsSpooler>();
}
#endif

} // namespace Modules

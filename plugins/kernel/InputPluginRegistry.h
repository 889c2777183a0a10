#pragma once
// The input registry: the readers that input plug-ins registered, keyed by format name in byte-wise order. It opens
// a file with the first reader that accepts it and lists the readers' extensions and format names for the file
// dialogs and command lines.

#include "plugins/kernel/HolterManager.h"

#include <boost/signals2/signal.hpp>

#include <list>
#include <map>
#include <memory>
#include <string>

namespace Velt::PluginSystem {

class CInputPluginRegistry {
public:
    static constexpr const char* kRevisionMark = "$Revision: 1.4 $";

    CInputPluginRegistry();
    ~CInputPluginRegistry();
    CInputPluginRegistry(const CInputPluginRegistry&) = delete;
    CInputPluginRegistry& operator=(const CInputPluginRegistry&) = delete;

    // Takes the reader under its format name; a reader already stored under that name is released. A null reader
    // is ignored.
    void Register(std::unique_ptr<CHolterManager> reader);

    // Clear the list, then append one entry per reader in format-name order.
    void GetExtensions(std::list<std::string>& out) const;
    void GetFormatNames(std::list<std::string>& out) const;

    // Opens an existing file with the first reader, in format-name order, that accepts it; later readers are not
    // asked even when that reader returns null. Path errors come first; no accepting reader is the error
    // "Unsupported file: %s".
    std::unique_ptr<CHolter> Open(const std::string& path);

    const std::string& GetRevision() const { return m_Revision; }
    const std::string& GetRevisionMark() const { return m_RevisionMark; }
    std::size_t GetReaderCount() const { return m_Readers.size(); }

    // Fires after a reader has been stored.
    boost::signals2::signal<void(CHolterManager*)> Registered;

private:
    std::map<std::string, std::shared_ptr<CHolterManager>> m_Readers;
    std::string m_Revision;
    std::string m_RevisionMark;
};

} // namespace Velt::PluginSystem

#pragma once
// The kernel options: which plug-ins a program loads at start-up and the folder last used for loading plug-ins by
// hand. They live in the text archive Kernel.txt of the program's configuration folder.

#include <boost/archive/basic_archive.hpp>
#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/item_version_type.hpp>
#include <boost/serialization/library_version_type.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/version.hpp>

#include <list>
#include <string>

namespace Velt::PluginSystem {

class CKernel;

// A list of texts in the archive's standard collection form (count, item version, items), read one item at a time:
// a damaged count then ends in a read error at the end of the file instead of a list of billions of empty texts.
class CTextListSerializer {
public:
    explicit CTextListSerializer(std::list<std::string>& list) : m_List(list) {}

    template <class Archive> void save(Archive& archive, const unsigned /*version*/) const {
        const boost::serialization::collection_size_type count(m_List.size());
        archive << boost::serialization::make_nvp("count", count);
        const boost::serialization::item_version_type itemVersion(0);
        archive << boost::serialization::make_nvp("item_version", itemVersion);
        for (const auto& item : m_List)
            archive << boost::serialization::make_nvp("item", item);
    }
    template <class Archive> void load(Archive& archive, const unsigned /*version*/) {
        boost::serialization::collection_size_type count;
        archive >> boost::serialization::make_nvp("count", count);
        if (boost::serialization::library_version_type(3) < archive.get_library_version()) {
            boost::serialization::item_version_type itemVersion(0);
            archive >> boost::serialization::make_nvp("item_version", itemVersion);
        }
        m_List.clear();
        for (std::size_t i = 0; i < count; ++i) {
            std::string item;
            archive >> boost::serialization::make_nvp("item", item);
            m_List.push_back(std::move(item));
        }
    }
    BOOST_SERIALIZATION_SPLIT_MEMBER()

private:
    std::list<std::string>& m_List;
};

class CKernelOptions {
public:
    CKernelOptions() { SetDefaults(); }

    // No remembered folder, no plug-in files, and the one plug-in folder "Plugins".
    void SetDefaults();

    // Reads the file (a missing or damaged one leaves the defaults), then loads the plug-ins it names into the
    // process-wide kernel. The second form names the kernel and the folder that plug-in folders are relative to.
    void Load(const std::string& path);
    void Load(const std::string& path, CKernel& kernel, const std::string& programFolder);

    // Loads the plug-in files (dropping those that no longer load from the list), then every plug-in library of
    // the plug-in folders, without sub-folders.
    void LoadPlugins();
    void LoadPlugins(CKernel& kernel, const std::string& programFolder);

    // Takes the loaded plug-ins from the kernel and writes the file. False, without writing, when the file cannot
    // be opened; a failure while writing throws std::runtime_error.
    bool Save(const std::string& path);
    bool Save(const std::string& path, const CKernel& kernel);

    bool operator==(const CKernelOptions&) const = default;

    template <class Archive> void serialize(Archive& archive, const unsigned /*version*/) {
        CTextListSerializer lastLoadedPlugins(m_LastLoadedPlugins);
        archive& boost::serialization::make_nvp("m_LastLoadedPlugins", lastLoadedPlugins);
        CTextListSerializer pluginsDirectories(m_PluginsDirectories);
        archive& boost::serialization::make_nvp("m_PluginsDirectories", pluginsDirectories);
        archive& BOOST_SERIALIZATION_NVP(m_LastAccessDirectoryForPlugin);
    }

    std::string m_LastAccessDirectoryForPlugin;
    // Plug-in folders, each relative to the program's folder.
    std::list<std::string> m_PluginsDirectories;
    // The keys (library paths) of the plug-ins loaded when the options were last saved.
    std::list<std::string> m_LastLoadedPlugins;
};

} // namespace Velt::PluginSystem

BOOST_CLASS_VERSION(Velt::PluginSystem::CKernelOptions, 0)
BOOST_CLASS_VERSION(Velt::PluginSystem::CTextListSerializer, 0)

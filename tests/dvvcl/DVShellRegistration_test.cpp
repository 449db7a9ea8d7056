/*
 * Runs the document manager's shell registration against a classes root held in a map and compares
 * the keys it leaves behind. SetUp installs a factory that builds a TMapRoot over the fixture's
 * own map, so the writes outlive the root object and can be read after the call. A key is one flat
 * string with backslashes in it, and a write creates just that key, not its parents. A test has to
 * set templates, earlier keys and failKey before it calls RegisterShellFileTypes.
 */
#include "DVFixture.h"
#include "dvvcl/DVUtils.h"
#include "support/TestFiles.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <optional>

namespace dvtest {
namespace {

using dv::DocManager;

// A classes root in memory: key -> (value name -> data); "" is the default value.
class TMapRoot : public dv::plat::TClassesRoot {
public:
    // A reference to the fixture's map, which must outlive this root. What one root writes is seen
    // by the next one made over the same map.
    std::map<std::string, std::map<std::string, std::string>>& keys;
    std::string failKey;
    explicit TMapRoot(std::map<std::string, std::map<std::string, std::string>>& k) : keys(k) {}
    bool KeyExists(std::string_view key) override { return keys.count(std::string(key)) > 0; }
    std::string ReadDefault(std::string_view key) override {
        auto it = keys.find(std::string(key));
        // A missing key reads as "" and is not added. An existing key without a default value
        // gains an empty one here, because operator[] inserts it.
        return it == keys.end() ? "" : it->second[""];
    }
    bool SetDefault(std::string_view key, std::string_view value) override {
        if (key == failKey) {
            // The warning logged after a failed write carries the system error text, so the
            // refusal has to leave a known errno behind.
            errno = EACCES;
            return false;
        }
        keys[std::string(key)][""] = value;
        return true;
    }
    bool SetString(std::string_view key, std::string_view name, std::string_view value) override {
        keys[std::string(key)][std::string(name)] = value;
        return true;
    }
    // Removes exactly this key. Entries such as "cfile\\shell" would survive deleting "cfile", as
    // the flat map knows no subkeys.
    bool DeleteKey(std::string_view key) override { return keys.erase(std::string(key)) > 0; }
};

class DVShellRegistration : public DVFixture {
protected:
    std::map<std::string, std::map<std::string, std::string>> keys;
    std::string failKey;
    std::optional<kxtest::TTempDir> temp;
    std::string dataDir;
    // Stays empty when the variable was not set, so TearDown can tell "unset it again" from "put
    // the old text back".
    std::optional<std::string> oldData;
    void SetUp() override {
        DVFixture::SetUp();
        // The desktop entry and MIME files go to a folder of the test's own.
        temp.emplace("kxshellreg");
        ASSERT_FALSE(temp->Path.empty());
        dataDir = temp->Path;
        // Copied into a string before the setenv below, which may make the pointer from getenv
        // stale.
        if (const char* d = std::getenv("XDG_DATA_HOME")) oldData = d;
        setenv("XDG_DATA_HOME", dataDir.c_str(), 1);
        // The lambda holds this, so it must not stay installed beyond the fixture; TearDown
        // replaces it with an empty factory.
        dv::plat::SetClassesRootFactory([this] {
            auto r = std::make_unique<TMapRoot>(keys);
            // Copied when the root is made: a later change to the fixture's failKey does not reach
            // a root that already exists.
            r->failKey = failKey;
            return r;
        });
    }
    void TearDown() override {
        dv::plat::SetClassesRootFactory({});
        DVFixture::TearDown();
        if (oldData)
            setenv("XDG_DATA_HOME", oldData->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        // Released last, once XDG_DATA_HOME no longer points into the folder.
        temp.reset();
    }
};

TEST_F(DVShellRegistration, WritesTheTypeKeysWithTheExecutableQuoted) {
    auto* c = AddTemplate("C", "c|h");
    c->SetFileTypeId("cfile");
    c->SetFileTypeName("C Quelltext");
    c->SetIconId(3);
    auto* skip = AddTemplate("XML", "xml");
    skip->SetFileTypeId("xmlfile");
    // This template has an id like the first one, so only the switched-off flag can keep "xmlfile"
    // out of the keys.
    skip->SetShellRegister(false);
    keys[".h"][""] = "otherapp.header"; // another application owns .h
    // A leftover value that must vanish. Were the key merely written to, "Old" would still stand
    // beside "NullFile" in the last check.
    keys[".c\\ShellNew"]["Old"] = "gone";

    ASSERT_TRUE(DocManager().RegisterShellFileTypes(true));
    const std::string E = DocManager().GetExeName();
    const std::string Q = "\"" + E + "\"";
    const std::string X = vcl::ExtractFileName(E);
    std::map<std::string, std::string> expected = {
        {"cfile", "C Quelltext"},
        {"cfile\\DefaultIcon", E + ",3"},
        {"cfile\\shell\\open\\ddeexec", "[open(\"%1\")]"},
        {"cfile\\shell\\&Open with " + X + "\\ddeexec", "[open(\"%1\")]"},
        {"cfile\\shell\\&Open with " + X + "\\", "Mit kestrix öffnen"},
        {"cfile\\shell\\print\\ddeexec", "[print(\"%1\")]"},
        {"cfile\\shell\\printto\\ddeexec", "[printto(\"%1\",\"%2\",\"%3\",\"%4\")]"},
        {"cfile\\shell\\open\\command", Q + " /dde"},
        {"cfile\\shell\\&Open with " + X + "\\command", Q + " /dde"},
        {"cfile\\shell\\print\\command", Q + " /dde"},
        {"cfile\\shell\\printto\\command", Q + " /dde"},
        {".c", "cfile"},
        {".h", "otherapp.header"},
    };
    for (const auto& [key, value] : expected) {
        SCOPED_TRACE(key);
        // Must come before the lookup below: operator[] would create a missing key and report an
        // empty value in place of a missing key.
        ASSERT_TRUE(keys.count(key));
        EXPECT_EQ(keys[key][""], value);
    }
    EXPECT_EQ(keys.count("xmlfile"), 0u);
    EXPECT_EQ(keys.count(".h\\ShellNew"), 0u);
    // ShellNew is recreated: the old value is gone, an empty "NullFile" stands.
    EXPECT_EQ(keys[".c\\ShellNew"], (std::map<std::string, std::string>{{"NullFile", ""}}));
}

TEST_F(DVShellRegistration, WithoutCompatOnlyTheOpenVerbWithTheFileArgument) {
    auto* c = AddTemplate("C", "c");
    c->SetFileTypeId("cfile");
    // A ShellNew file name is set on purpose: with false as the argument, still no ShellNew key
    // may appear.
    c->SetShellNewFilename("vorlage.c");
    ASSERT_TRUE(DocManager().RegisterShellFileTypes(false));
    const std::string Q = "\"" + DocManager().GetExeName() + "\"";
    EXPECT_EQ(keys["cfile"][""], "cfile"); // no type name: the id
    EXPECT_EQ(keys["cfile\\shell\\open\\command"][""], Q + " \"%1\"");
    EXPECT_EQ(keys.count("cfile\\DefaultIcon"), 0u);
    EXPECT_EQ(keys.count("cfile\\shell\\print\\ddeexec"), 0u);
    EXPECT_EQ(keys.count(".c\\ShellNew"), 0u);
}

TEST_F(DVShellRegistration, AFailedWriteStopsTheTemplateAndIsLogged) {
    auto* c = AddTemplate("C", "c");
    c->SetFileTypeId("cfile");
    // The refused key lies in the middle of the sequence. The command key and the extension are
    // written after it, so their absence shows that the template was given up at this point.
    failKey = "cfile\\shell\\open\\ddeexec";
    EXPECT_FALSE(DocManager().RegisterShellFileTypes(true));
    EXPECT_EQ(keys.count("cfile\\shell\\open\\command"), 0u);
    EXPECT_EQ(keys.count(".c"), 0u);
    ASSERT_FALSE(debug.empty());
    EXPECT_EQ(debug.back(),
              "TDocManager Warnung: Registrierungsdatenbank Update fehlgeschlagen für "
              "Schlüssel \"cfile\\shell\\open\\ddeexec\" (" +
                  dv::GetSystemErrorMessage(EACCES) + ").");
}

} // namespace
} // namespace dvtest

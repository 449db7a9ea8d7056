// An in-memory store for the preference tree's reader and writer protocol:
// keys with typed values, and a log of every write, so tests see exactly what
// a Write touched.
#pragma once

#include "dvvcl/DVPreferences.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace dvtest {

// The bytes are kept raw and the read methods decode them without looking at Type. A float is
// therefore stored as pvtBinary and still comes back through ReadFloat.
struct TFakeValue {
    dv::TDVPreferenceType Type = dv::pvtUnknown;
    std::vector<uint8_t> Bytes;
};

// Values and subkeys live in separate maps, so one name can stand for both a value and a key.
// ValueNames and ValueType have to settle that case.
struct TFakeKey {
    std::map<std::string, TFakeValue> Values;
    std::map<std::string, std::unique_ptr<TFakeKey>> Keys;
    // Creates the subkey on first use and returns the existing one, contents included, after that.
    TFakeKey& Sub(const std::string& n) {
        auto& k = Keys[n];
        if (!k) k = std::make_unique<TFakeKey>();
        return *k;
    }
};

// Reader and writer work on the same tree and the same stack, so OpenKey, CreateKey and CloseKey
// all move one shared position. Values are read and written in the key on top of the stack.
class TFakeStore : public dv::TDVPreferencesReader, public dv::TDVPreferencesWriter {
public:
    TFakeKey Root;
    std::vector<std::string> Log;
    // Plain pointers into the tree that Root owns. The bottom entry is Root itself and is not
    // popped, so Cur always has a key to return.
    std::vector<TFakeKey*> Stack{&Root};

    TFakeStore()
        : dv::TDVPreferencesReader("p", "c", "v"), dv::TDVPreferencesWriter("p", "c", "v") {}
    TFakeKey& Cur() { return *Stack.back(); }
    void Put(const std::string& n, dv::TDVPreferenceType t, std::vector<uint8_t> b) {
        Cur().Values[n] = {t, std::move(b)};
    }
    // Lowest byte first, whatever the host's order. The detour through uint32_t keeps the shifts
    // well defined for negative numbers: -2 becomes FE FF FF FF.
    static std::vector<uint8_t> Int(int32_t v) {
        auto u = uint32_t(v);
        return {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    }
    // The closing NUL is stored too, so "ab" takes three bytes and ReadBinary reports a size of 3
    // for it.
    static std::vector<uint8_t> Str(const std::string& s) {
        std::vector<uint8_t> b(s.begin(), s.end());
        b.push_back(0);
        return b;
    }
    const TFakeValue* Get(std::string_view n) {
        auto it = Cur().Values.find(std::string(n));
        return it == Cur().Values.end() ? nullptr : &it->second;
    }

    // Reader.
    bool ReadBoolean(std::string_view n) override { return ReadInteger(n) != 0; }
    int32_t ReadInteger(std::string_view n) override {
        const TFakeValue* v = Get(n);
        int32_t r = 0;
        // Takes at most four bytes and treats absent ones as zero: a single byte 0x80 reads as
        // 128, not as a negative number. A missing value gives 0.
        for (size_t i = 0; v && i < 4 && i < v->Bytes.size(); ++i)
            r |= int32_t(v->Bytes[i]) << (8 * i);
        return r;
    }
    std::string ReadString(std::string_view n) override {
        const TFakeValue* v = Get(n);
        if (!v) return "";
        std::string s(v->Bytes.begin(), v->Bytes.end());
        // Cuts at the first NUL. Without one, find returns npos and the whole text is kept, so
        // binary data can be read this way as well.
        return s.substr(0, s.find('\0'));
    }
    double ReadFloat(std::string_view n) override {
        double d = 0;
        // Fewer than eight bytes give 0 instead of a partly filled double.
        if (const TFakeValue* v = Get(n); v && v->Bytes.size() >= 8)
            std::memcpy(&d, v->Bytes.data(), 8);
        return d;
    }
    size_t ReadBinary(std::string_view n, void* buf, size_t size) override {
        const TFakeValue* v = Get(n);
        if (!v) return 0;
        // A size of 0 asks for the stored length and leaves buf untouched, so a caller can measure
        // first and read afterwards.
        if (!size) return v->Bytes.size();
        size_t k = std::min(size, v->Bytes.size());
        std::memcpy(buf, v->Bytes.data(), k);
        return k;
    }
    bool OpenKey(std::string_view n) override {
        auto it = Cur().Keys.find(std::string(n));
        // A failed open leaves the stack as it was, so it must not be paired with a CloseKey,
        // which would leave the parent key instead.
        if (it == Cur().Keys.end()) return false;
        Stack.push_back(it->second.get());
        return true;
    }
    // Logged for reading and writing alike, and also at Root, where nothing is popped. OpenKey
    // leaves no entry, so a log may hold more CloseKey than CreateKey lines.
    void CloseKey() override {
        if (Stack.size() > 1) Stack.pop_back();
        Log.push_back("CloseKey");
    }
    bool KeyExists(std::string_view n) override { return Cur().Keys.count(std::string(n)) > 0; }
    bool ValueExists(std::string_view n) override { return Get(n) != nullptr; }
    // Values come first, then the subkeys whose name is not listed yet, each group in map order. A
    // name that is both appears once.
    void ValueNames(vcl::TStrings& s) override {
        for (auto& [n, v] : Cur().Values) s.Add(n);
        for (auto& [n, k] : Cur().Keys)
            if (!Cur().Values.count(n)) s.Add(n);
    }
    // A value wins over a key of the same name. A name that is only a key counts as pvtString.
    dv::TDVPreferenceType ValueType(std::string_view n) override {
        if (const TFakeValue* v = Get(n)) return v->Type;
        return KeyExists(n) ? dv::pvtString : dv::pvtUnknown;
    }

    // Writer.
    void WriteBoolean(std::string_view n, bool v) override {
        // Stored as a four-byte integer, which is what ReadBoolean decodes; only the log tells a
        // boolean from an integer.
        Log.push_back("Boolean " + std::string(n) + "=" + (v ? "1" : "0"));
        Put(std::string(n), dv::pvtInteger, Int(v));
    }
    void WriteInteger(std::string_view n, int32_t v) override {
        Log.push_back("Integer " + std::string(n) + "=" + std::to_string(v));
        Put(std::string(n), dv::pvtInteger, Int(v));
    }
    void WriteString(std::string_view n, std::string_view v) override {
        Log.push_back("String " + std::string(n) + "=" + std::string(v));
        Put(std::string(n), dv::pvtString, Str(std::string(v)));
    }
    void WriteBinary(std::string_view n, const void* b, size_t size) override {
        // The log gets the byte count, not the contents; a test that cares about the bytes has to
        // read them back.
        Log.push_back("Binary " + std::string(n) + "=" + std::to_string(size));
        auto* p = static_cast<const uint8_t*>(b);
        Put(std::string(n), dv::pvtBinary, std::vector<uint8_t>(p, p + size));
    }
    void WriteFloat(std::string_view n, double v) override {
        Log.push_back("Float " + std::string(n) + "=" + dv::FloatToPrefText(v));
        std::vector<uint8_t> b(8);
        std::memcpy(b.data(), &v, 8);
        Put(std::string(n), dv::pvtBinary, b);
    }
    void CreateKey(std::string_view n) override {
        // Creates or re-enters the key and makes it current, so each call needs its own CloseKey.
        Log.push_back("CreateKey " + std::string(n));
        Stack.push_back(&Cur().Sub(std::string(n)));
    }
    std::string LogText() const {
        std::string t;
        for (const std::string& l : Log) t += l + "\n";
        return t;
    }
};

} // namespace dvtest

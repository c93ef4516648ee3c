#pragma once
// The host application's side of the native-method bridge: static methods of host classes,
// looked up by class path, name and signature at every call, and the game's native callbacks.
//
// Methods are defined by the host (DesktopHost). Scripted answers (tests, the automation
// driver) sit on top of the definitions: a scripted method answers instead of the defined
// one, or is made missing. Every call, found or not, is recorded (the latest 200).
// Main thread only.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace zs {

struct HostValue {
    enum class Kind { Void, Int, Bool, String };
    Kind kind = Kind::Void;
    int i = 0;
    bool b = false;
    std::string s;

    static HostValue none() { return HostValue(); }
    static HostValue ofInt(int v) {
        HostValue h;
        h.kind = Kind::Int;
        h.i = v;
        return h;
    }
    static HostValue ofBool(bool v) {
        HostValue h;
        h.kind = Kind::Bool;
        h.b = v;
        return h;
    }
    static HostValue ofString(const std::string& v) {
        HostValue h;
        h.kind = Kind::String;
        h.s = v;
        return h;
    }
};

using HostMethod = std::function<HostValue(const std::vector<HostValue>& args)>;

struct HostCall {
    uint32_t clock = 0;  // platform milliseconds
    std::string classPath, method, signature;
    std::vector<HostValue> args;
    bool found = false;
    bool scripted = false;
    HostValue result;  // Void until the method has answered
    uint64_t sequence = 0;
};

// The game's exported callbacks, handed over at start-up the way a native library registers
// its methods with the host. A null entry is a callback the game has not registered.
struct HostNatives {
    void (*completeRewardVideo)() = nullptr;
    bool (*checkNeedBanner)() = nullptr;
    void (*completeRateChoice)(int choice) = nullptr;
};

class HostRegistry {
  public:
    static HostRegistry* getInstance();

    void define(const std::string& classPath, const std::string& method,
                const std::string& signature, HostMethod fn);
    void undefineAll();
    // A scripted answer for a method (defined or not).
    void script(const std::string& classPath, const std::string& method,
                const std::string& signature, HostMethod fn);
    // The method is absent until the script is cleared.
    void scriptMissing(const std::string& classPath, const std::string& method,
                       const std::string& signature);
    void clearScript(const std::string& classPath, const std::string& method,
                     const std::string& signature);
    void clearAllScripts();

    bool has(const std::string& classPath, const std::string& method,
             const std::string& signature) const;
    // Calls the method; false (and *result untouched) when it is absent.
    bool invoke(const std::string& classPath, const std::string& method,
                const std::string& signature, const std::vector<HostValue>& args,
                HostValue* result);

    struct MethodInfo {
        std::string classPath, method, signature;
        bool defined = false;
        bool scripted = false;
        bool missing = false;  // scripted as missing
    };
    std::vector<MethodInfo> methods() const;

    const std::deque<HostCall>& getCalls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }

    void registerNatives(const HostNatives& natives) { m_natives = natives; }
    const HostNatives& getNatives() const { return m_natives; }

    // The host calling the game's callbacks; a callback the game has not registered is
    // logged and skipped.
    void completeRewardVideo();
    bool checkNeedBanner();
    void completeRateChoice(int choice);

    static constexpr size_t kMaxRecordedCalls = 200;

  private:
    using Key = std::tuple<std::string, std::string, std::string>;
    struct Script {
        bool missing = false;
        HostMethod fn;
    };
    std::map<Key, HostMethod> m_defined;
    std::map<Key, Script> m_scripts;
    std::deque<HostCall> m_calls;
    HostNatives m_natives;
    uint64_t m_sequence = 0;
};

}  // namespace zs

/*
 * Routes host calls to functions by class path, name and signature, and keeps a log of them.
 * invoke() asks the scripts first and the definitions only when the key has no script, records the
 * call, runs the function and then adds the answer to the record. Calls in the other direction,
 * from host to game, go through the function pointers set by registerNatives(); one that is null
 * is logged and skipped.
 */
#include "services/host/HostRegistry.h"

#include "engine/base/Log.h"
#include "engine/platform/Clock.h"

namespace zs {

HostRegistry* HostRegistry::getInstance() {
    static HostRegistry registry;
    return &registry;
}

void HostRegistry::define(const std::string& classPath, const std::string& method,
                          const std::string& signature, HostMethod fn) {
    m_defined[Key(classPath, method, signature)] = std::move(fn);
}

void HostRegistry::undefineAll() {
    m_defined.clear();
}

void HostRegistry::script(const std::string& classPath, const std::string& method,
                          const std::string& signature, HostMethod fn) {
    // A fresh entry replaces the old one whole, so scripting an answer also ends an earlier
    // scriptMissing().
    Script s;
    s.fn = std::move(fn);
    m_scripts[Key(classPath, method, signature)] = std::move(s);
}

void HostRegistry::scriptMissing(const std::string& classPath, const std::string& method,
                                 const std::string& signature) {
    Script s;
    s.missing = true;
    m_scripts[Key(classPath, method, signature)] = std::move(s);
}

void HostRegistry::clearScript(const std::string& classPath, const std::string& method,
                               const std::string& signature) {
    m_scripts.erase(Key(classPath, method, signature));
}

void HostRegistry::clearAllScripts() {
    m_scripts.clear();
}

bool HostRegistry::has(const std::string& classPath, const std::string& method,
                       const std::string& signature) const {
    Key key(classPath, method, signature);
    auto s = m_scripts.find(key);
    // Follows the same precedence as invoke(): a script decides alone, even against a definition,
    // and an empty function counts as absent.
    if (s != m_scripts.end()) return !s->second.missing && s->second.fn;
    auto d = m_defined.find(key);
    return d != m_defined.end() && d->second;
}

bool HostRegistry::invoke(const std::string& classPath, const std::string& method,
                          const std::string& signature, const std::vector<HostValue>& args,
                          HostValue* result) {
    Key key(classPath, method, signature);
    // Holds a copy, because the method may itself change the scripts or definitions and so destroy
    // the stored function while it runs.
    HostMethod fn;
    bool scripted = false;
    auto s = m_scripts.find(key);
    if (s != m_scripts.end()) {
        scripted = true;
        // A missing script leaves fn empty and does not fall back to the definition.
        if (!s->second.missing) fn = s->second.fn;
    } else {
        auto d = m_defined.find(key);
        if (d != m_defined.end()) fn = d->second;
    }

    HostCall call;
    call.clock = ze::Clock::get()->millis();
    call.classPath = classPath;
    call.method = method;
    call.signature = signature;
    call.args = args;
    call.scripted = scripted;
    call.found = static_cast<bool>(fn);
    call.sequence = ++m_sequence;
    // The call is recorded before it runs, so that calls it makes itself come after it.
    m_calls.push_back(call);
    if (m_calls.size() > kMaxRecordedCalls) m_calls.pop_front();
    if (!fn) return false;

    HostValue value = fn(args);
    // The record is found again by its number, since the method may have made calls of its own or
    // cleared the log. If call 7 made calls 8 and 9, its record is now third from the end. If it
    // is gone, only the log lacks the answer; the caller still gets it.
    for (auto it = m_calls.rbegin(); it != m_calls.rend(); ++it) {
        if (it->sequence == call.sequence) {
            it->result = value;
            break;
        }
    }
    if (result) *result = value;
    return true;
}

std::vector<HostRegistry::MethodInfo> HostRegistry::methods() const {
    // Merging by key gives one entry for a method that is both defined and scripted, and returns
    // the list sorted by class path, name and signature.
    std::map<Key, MethodInfo> all;
    for (const auto& [key, fn] : m_defined) {
        MethodInfo& m = all[key];
        std::tie(m.classPath, m.method, m.signature) = key;
        m.defined = static_cast<bool>(fn);
    }
    for (const auto& [key, script] : m_scripts) {
        MethodInfo& m = all[key];
        std::tie(m.classPath, m.method, m.signature) = key;
        m.scripted = true;
        m.missing = script.missing;
    }
    std::vector<MethodInfo> out;
    for (auto& [key, m] : all) out.push_back(m);
    return out;
}

void HostRegistry::completeRewardVideo() {
    if (!m_natives.completeRewardVideo) {
        ZLOGW("host: the game has not registered completeRewardVideo; the report is dropped");
        return;
    }
    m_natives.completeRewardVideo();
}

bool HostRegistry::checkNeedBanner() {
    if (!m_natives.checkNeedBanner) {
        ZLOGW("host: the game has not registered checkNeedBanner");
        // An unregistered callback and a game that answers no look the same to the caller, apart
        // from the warning.
        return false;
    }
    return m_natives.checkNeedBanner();
}

void HostRegistry::completeRateChoice(int choice) {
    if (!m_natives.completeRateChoice) {
        ZLOGW("host: the game has not registered completeRateChoice; choice %d dropped", choice);
        return;
    }
    m_natives.completeRateChoice(choice);
}

}  // namespace zs

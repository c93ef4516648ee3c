/*
 * Numbers each played effect before storing it, so sequence numbers keep rising after old entries
 * leave the front.
 */
#include "Classes/data/EffectLog.h"

#include "engine/runtime/Runtime.h"

EffectLog& EffectLog::get() {
    static EffectLog log;
    return log;
}

void EffectLog::record(const std::string& name) {
    ++m_count;
    m_entries.push_back({m_count, name, ze::Runtime::getInstance()->getElapsedSeconds()});
    while (m_entries.size() > kKept) m_entries.pop_front();
}

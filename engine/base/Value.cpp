/*
 * Builds the value objects, converts between them and looks them up in containers. Factories
 * return autoreleased objects, so a caller that wants to keep one must retain it or put it in a
 * container. Lookups return borrowed pointers that the container still owns. Nulls, bad indexes
 * and missing keys are absorbed quietly, and the Dictionary readers try each value type in turn
 * before using their fallback.
 */
#include "engine/base/Value.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace ze {

String* String::create(const std::string& s) {
    auto* p = new String();
    p->m_s = s;
    p->autorelease();
    return p;
}

String* String::createWithFormat(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    // The measuring pass uses up ap, so the writing pass needs its own copy of the arguments.
    va_copy(ap2, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    // A formatting error gives a negative n and ends as an empty string.
    std::string s(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(s.data(), s.size() + 1, fmt, ap2);
    va_end(ap2);
    return create(s);
}

int String::intValue() const {
    // Parsing stops at the first character that does not fit, so "12.9" gives 12.
    return static_cast<int>(std::strtol(m_s.c_str(), nullptr, 10));
}

double String::doubleValue() const {
    return std::strtod(m_s.c_str(), nullptr);
}

bool String::boolValue() const {
    // Only these exact spellings are false; "False" and "0.0" count as true.
    if (m_s.empty() || m_s == "0" || m_s == "false") return false;
    return true;
}

Number* Number::create(double v) {
    auto* p = new Number();
    p->m_v = v;
    p->autorelease();
    return p;
}

int Number::intValue() const {
    // NaN fails both comparisons below and would reach the cast, whose result is then undefined.
    if (std::isnan(m_v)) return 0;
    double t = std::trunc(m_v);
    // Clamped before the cast, since converting an out-of-range double to int is undefined.
    // Infinities end here too, while -2.7 simply becomes -2.
    if (t >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (t <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(t);
}

Bool* Bool::create(bool v) {
    auto* p = new Bool();
    p->m_v = v;
    p->autorelease();
    return p;
}

Null* Null::get() {
    // All callers share one pointer, so comparing pointers is enough to recognise the marker.
    static Null* instance = new Null();  // never released
    return instance;
}

Array* Array::create() {
    auto* p = new Array();
    p->autorelease();
    return p;
}

Ref* Array::objectAtIndex(size_t i) const {
    return i < m_items.size() ? m_items[i].get() : nullptr;
}

void Array::addObject(Ref* o) {
    // Nulls never get in, here or through insertObject, so a null from objectAtIndex means the
    // index was out of range.
    if (o) m_items.emplace_back(o);
}

void Array::insertObject(Ref* o, size_t index) {
    if (!o) return;
    // An index past the end appends.
    if (index > m_items.size()) index = m_items.size();
    m_items.insert(m_items.begin() + static_cast<long>(index), RefPtr<Ref>(o));
}

void Array::removeObjectAtIndex(size_t i) {
    if (i < m_items.size()) m_items.erase(m_items.begin() + static_cast<long>(i));
}

void Array::removeObject(Ref* o) {
    long i = indexOfObject(o);
    if (i >= 0) removeObjectAtIndex(static_cast<size_t>(i));
}

bool Array::containsObject(const Ref* o) const {
    return indexOfObject(o) >= 0;
}

// Compares pointers, not contents: a different String with the same text is not found.
long Array::indexOfObject(const Ref* o) const {
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == o) return static_cast<long>(i);
    return -1;
}

Dictionary* Dictionary::create() {
    auto* p = new Dictionary();
    p->autorelease();
    return p;
}

Ref* Dictionary::objectForKey(const std::string& key) const {
    auto it = m_map.find(key);
    return it == m_map.end() ? nullptr : it->second.get();
}

void Dictionary::setObject(Ref* o, const std::string& key) {
    // Since null erases, the map holds no null objects and a null from objectForKey means the key
    // is absent.
    if (!o) {
        m_map.erase(key);
        return;
    }
    m_map[key] = o;
}

// The keys are copies, so the dictionary may be changed while the list is walked.
std::vector<std::string> Dictionary::allKeys() const {
    std::vector<std::string> keys;
    keys.reserve(m_map.size());
    for (auto& kv : m_map) keys.push_back(kv.first);
    return keys;
}

std::string Dictionary::stringForKey(const std::string& key, const std::string& fallback) const {
    Ref* o = objectForKey(key);
    if (auto* s = dynamic_cast<String*>(o)) return s->getString();
    if (auto* n = dynamic_cast<Number*>(o)) {
        char buf[64];
        double v = n->doubleValue();
        // Whole numbers print without a decimal point, 3.0 as "3"; the limit keeps the cast to
        // long long in range. Others get six significant digits, 0.1234567 becoming "0.123457".
        if (v == std::trunc(v) && std::fabs(v) < 1e15)
            std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
        else
            std::snprintf(buf, sizeof buf, "%g", v);
        return buf;
    }
    if (auto* b = dynamic_cast<Bool*>(o)) return b->getValue() ? "true" : "false";
    return fallback;
}

double Dictionary::numberForKey(const std::string& key, double fallback) const {
    Ref* o = objectForKey(key);
    if (auto* n = dynamic_cast<Number*>(o)) return n->doubleValue();
    // Text without a leading number gives 0, not the fallback, which serves only absent keys and
    // other types.
    if (auto* s = dynamic_cast<String*>(o)) return s->doubleValue();
    if (auto* b = dynamic_cast<Bool*>(o)) return b->getValue() ? 1 : 0;
    return fallback;
}

int Dictionary::intForKey(const std::string& key, int fallback) const {
    Ref* o = objectForKey(key);
    if (auto* n = dynamic_cast<Number*>(o)) return n->intValue();
    // Read as an integer, so "1e3" gives 1 here but 1000 through numberForKey.
    if (auto* s = dynamic_cast<String*>(o)) return s->intValue();
    if (auto* b = dynamic_cast<Bool*>(o)) return b->getValue() ? 1 : 0;
    return fallback;
}

bool Dictionary::boolForKey(const std::string& key, bool fallback) const {
    Ref* o = objectForKey(key);
    if (auto* b = dynamic_cast<Bool*>(o)) return b->getValue();
    // Tested as a double, so 0.5 is true although intForKey reads it as 0.
    if (auto* n = dynamic_cast<Number*>(o)) return n->doubleValue() != 0;
    if (auto* s = dynamic_cast<String*>(o)) return s->boolValue();
    return fallback;
}

Set* Set::create() {
    auto* p = new Set();
    p->autorelease();
    return p;
}

void Set::addObject(Ref* o) {
    // The duplicate check scans the whole set, so adding costs time in proportion to its size.
    if (o && !containsObject(o)) m_items.emplace_back(o);
}

void Set::removeObject(Ref* o) {
    m_items.erase(std::remove_if(m_items.begin(), m_items.end(),
                                 [o](const RefPtr<Ref>& p) { return p.get() == o; }),
                  m_items.end());
}

bool Set::containsObject(const Ref* o) const {
    return std::any_of(m_items.begin(), m_items.end(),
                       [o](const RefPtr<Ref>& p) { return p.get() == o; });
}

}  // namespace ze

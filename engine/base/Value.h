#pragma once
// Reference-counted value objects for parsed data (property lists, JSON) and for
// payloads (notifications, callbacks): String, Number, Bool, Null, Array, Dictionary, Set.
// Containers retain what they hold.

#include <map>
#include <string>
#include <vector>

#include "engine/base/Ref.h"

namespace ze {

class String : public Ref {
  public:
    static String* create(const std::string& s);
    static String* createWithFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
    const std::string& getString() const { return m_s; }
    const char* getCString() const { return m_s.c_str(); }
    int intValue() const;        // leading integer, 0 when none
    double doubleValue() const;  // leading number, 0 when none
    float floatValue() const { return static_cast<float>(doubleValue()); }
    bool boolValue() const;  // "true"/"1"... false for "", "0", "false"
    size_t length() const { return m_s.size(); }
    bool isEqual(const String* o) const { return o && o->m_s == m_s; }

  private:
    String() = default;
    std::string m_s;
};

class Number : public Ref {
  public:
    static Number* create(double v);
    double doubleValue() const { return m_v; }
    float floatValue() const { return static_cast<float>(m_v); }
    // Truncated toward zero (and clamped to the int range).
    int intValue() const;

  private:
    Number() = default;
    double m_v = 0;
};

class Bool : public Ref {
  public:
    static Bool* create(bool v);
    bool getValue() const { return m_v; }

  private:
    Bool() = default;
    bool m_v = false;
};

// The null marker: one shared object.
class Null : public Ref {
  public:
    static Null* get();

  private:
    Null() = default;
};

class Array : public Ref {
  public:
    static Array* create();
    size_t count() const { return m_items.size(); }
    Ref* objectAtIndex(size_t i) const;  // null when out of range
    Ref* lastObject() const { return m_items.empty() ? nullptr : m_items.back().get(); }
    void addObject(Ref* o);
    void insertObject(Ref* o, size_t index);
    void removeObjectAtIndex(size_t i);
    void removeObject(Ref* o);  // first occurrence
    void removeAllObjects() { m_items.clear(); }
    bool containsObject(const Ref* o) const;
    long indexOfObject(const Ref* o) const;  // -1 when absent
    // Typed access: null when absent or of another type.
    template <class T>
    T* at(size_t i) const {
        return castTo<T>(objectAtIndex(i));
    }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

  private:
    Array() = default;
    std::vector<RefPtr<Ref>> m_items;
};

class Dictionary : public Ref {
  public:
    static Dictionary* create();
    size_t count() const { return m_map.size(); }
    Ref* objectForKey(const std::string& key) const;  // null when absent
    template <class T>
    T* get(const std::string& key) const {
        return castTo<T>(objectForKey(key));
    }
    void setObject(Ref* o, const std::string& key);  // null removes the key
    void removeObjectForKey(const std::string& key) { m_map.erase(key); }
    void removeAllObjects() { m_map.clear(); }
    std::vector<std::string> allKeys() const;  // sorted
    // Convenience readers: a String, Number or Bool under the key converted, else the fallback.
    std::string stringForKey(const std::string& key, const std::string& fallback = "") const;
    double numberForKey(const std::string& key, double fallback = 0) const;
    int intForKey(const std::string& key, int fallback = 0) const;
    bool boolForKey(const std::string& key, bool fallback = false) const;
    auto begin() const { return m_map.begin(); }
    auto end() const { return m_map.end(); }

  private:
    Dictionary() = default;
    std::map<std::string, RefPtr<Ref>> m_map;
};

// Unordered collection of distinct objects, iterated in insertion order.
class Set : public Ref {
  public:
    static Set* create();
    void addObject(Ref* o);
    void removeObject(Ref* o);
    bool containsObject(const Ref* o) const;
    size_t count() const { return m_items.size(); }
    Ref* anyObject() const { return m_items.empty() ? nullptr : m_items.front().get(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

  private:
    Set() = default;
    std::vector<RefPtr<Ref>> m_items;
};

}  // namespace ze

/*
 * Wraps one collected amount in an autoreleased object and posts it as the notification's payload,
 * so an observer that needs it after the callback has to retain it.
 */
#include "Classes/board/GoalReport.h"

#include "engine/base/NotificationCenter.h"

GoalReport* GoalReport::create(int kind, int count, const ze::Vec2& position) {
    auto* report = new GoalReport();
    report->m_kind = kind;
    report->m_count = count;
    report->m_position = position;
    report->autorelease();
    return report;
}

void GoalReport::post(int kind, int count, const ze::Vec2& position) {
    ze::NotificationCenter::getInstance()->postNotification(kNotification,
                                                            create(kind, count, position));
}

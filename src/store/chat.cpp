/*
 * Stores chat sessions and their messages, and keeps each session's updated_at current so that the
 * list can be sorted by it. Each public operation locks the mutex, asks for the open connection,
 * then prepares, binds and runs its statements, handing back the first error it meets. Adding a
 * message also moves its session to the top of the list through touch, which relies on the lock
 * its caller already holds.
 */
#include "store/database.hpp"
#include "store/database_impl.hpp"

namespace velmora::store {
namespace {

// Call with the mutex held. AddChatMessage uses this and not TouchChatSession, which would lock
// the same non-recursive mutex a second time.
Status touch(sqlite3* db, std::string_view id, int64_t now) {
    auto update = Statement::prepare(db, "UPDATE chat_sessions SET updated_at = ?1 WHERE id = ?2");
    if (!update) return fail(update.error());
    return update->bind(1, now).bind(2, id).run();
}

}  // namespace

Status Database::CreateChatSession(std::string_view id, std::string_view title) {
    const int64_t now = impl_->clock->now();
    std::lock_guard lock(impl_->mutex);
    auto db = impl_->db();
    if (!db) return fail(db.error());
    // ?3 appears twice, so a new session starts with equal creation and update times. The id is
    // the primary key: a second session with the same id makes the insert fail.
    auto insert = Statement::prepare(
        *db, "INSERT INTO chat_sessions (id, title, created_at, updated_at) VALUES (?1, ?2, ?3, ?3)");
    if (!insert) return fail(insert.error());
    return insert->bind(1, id).bind(2, title).bind(3, now).run();
}

Status Database::UpdateChatSessionTitle(std::string_view id, std::string_view title) {
    const int64_t now = impl_->clock->now();
    std::lock_guard lock(impl_->mutex);
    auto db = impl_->db();
    if (!db) return fail(db.error());
    // An id with no row changes nothing and is still a success, as an UPDATE that matches no row
    // is no error in SQLite.
    auto update = Statement::prepare(*db, "UPDATE chat_sessions SET title = ?1, updated_at = ?2 WHERE id = ?3");
    if (!update) return fail(update.error());
    return update->bind(1, title).bind(2, now).bind(3, id).run();
}

Status Database::TouchChatSession(std::string_view id) {
    const int64_t now = impl_->clock->now();
    std::lock_guard lock(impl_->mutex);
    auto db = impl_->db();
    if (!db) return fail(db.error());
    return touch(*db, id, now);
}

Status Database::AddChatMessage(std::string_view sessionID, std::string_view role, std::string_view content,
                                std::string_view provider) {
    const int64_t now = impl_->clock->now();
    std::lock_guard lock(impl_->mutex);
    auto db = impl_->db();
    if (!db) return fail(db.error());
    auto insert = Statement::prepare(*db,
                                     "INSERT INTO chat_messages (session_id, role, content, provider, created_at) "
                                     "VALUES (?1, ?2, ?3, ?4, ?5)");
    if (!insert) return fail(insert.error());
    // A message that was not stored must not move its session up the list, so a failure returns
    // before the touch.
    if (auto status = insert->bind(1, sessionID).bind(2, role).bind(3, content).bind(4, provider).bind(5, now).run();
        !status) {
        return status;
    }
    return touch(*db, sessionID, now);
}

Result<std::vector<ChatSession>> Database::GetChatSessions() {
    std::lock_guard lock(impl_->mutex);
    auto db = impl_->db();
    if (!db) return fail(db.error());
    auto select = Statement::prepare(
        *db, "SELECT id, title, created_at, updated_at FROM chat_sessions ORDER BY updated_at DESC");
    if (!select) return fail(select.error());
    std::vector<ChatSession> sessions;
    for (;;) {
        // A step has three outcomes: an error, a row, or the end. An error partway drops the rows
        // read so far, so a caller never takes a partial list for the whole one.
        auto row = select->step();
        if (!row) return fail(row.error());
        if (!*row) break;
        sessions.push_back({select->text(0), select->text(1), select->integer(2), select->integer(3)});
    }
    return sessions;
}

Result<std::vector<ChatMessageRecord>> Database::GetChatMessages(std::string_view sessionID) {
    std::lock_guard lock(impl_->mutex);
    auto db = impl_->db();
    if (!db) return fail(db.error());
    // Times alone can tie: two messages stored at 100 would have no fixed order, so the growing id
    // decides. The index on session_id and created_at ends in the row id, which lets SQLite
    // deliver this order without a sort.
    auto select = Statement::prepare(*db,
                                     "SELECT id, session_id, role, content, provider, created_at FROM chat_messages "
                                     "WHERE session_id = ?1 ORDER BY created_at ASC, id ASC");
    if (!select) return fail(select.error());
    select->bind(1, sessionID);
    std::vector<ChatMessageRecord> messages;
    for (;;) {
        auto row = select->step();
        if (!row) return fail(row.error());
        if (!*row) break;
        messages.push_back({select->integer(0), select->text(1), select->text(2), select->text(3), select->text(4),
                            select->integer(5)});
    }
    return messages;
}

Status Database::DeleteChatSession(std::string_view id) {
    std::lock_guard lock(impl_->mutex);
    auto db = impl_->db();
    if (!db) return fail(db.error());
    // Foreign keys are not enforced, so the messages go first, by hand.
    auto messages = Statement::prepare(*db, "DELETE FROM chat_messages WHERE session_id = ?1");
    if (!messages) return fail(messages.error());
    // If the messages cannot be deleted, the session row stays, so the chat remains listed and the
    // deletion can be tried again.
    if (auto status = messages->bind(1, id).run(); !status) return status;
    auto session = Statement::prepare(*db, "DELETE FROM chat_sessions WHERE id = ?1");
    if (!session) return fail(session.error());
    return session->bind(1, id).run();
}

}  // namespace velmora::store

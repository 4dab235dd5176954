/*
 * Binds three POST paths to the KnowledgeAnswers methods that serve them. The handlers hold
 * `knowledge` by reference, so it must outlive the router's use of them.
 */
#include "cloudservice/knowledge/knowledge_answers.hpp"

namespace velmora::cloudservice {

void addKnowledgeRoutes(Router& router, KnowledgeAnswers& knowledge) {
    router.add("POST", "/api/log-query", [&knowledge](const Request& r) { return knowledge.logQuery(r); },
               Audience::Program);
    router.add("POST", "/api/retrieve", [&knowledge](const Request& r) { return knowledge.retrieve(r); },
               Audience::Program);
    router.add("POST", "/api/chat", [&knowledge](const Request& r) { return knowledge.chat(r); },
               Audience::Program);
}

}  // namespace velmora::cloudservice

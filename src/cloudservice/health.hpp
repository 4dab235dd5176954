#pragma once
// GET /health: whether the service can answer, for anyone (monitors, load
// balancers): its version, its database reached, its knowledge index built.

#include "cloudservice/db/sql.hpp"
#include "cloudservice/http/router.hpp"
#include "cloudservice/knowledge/knowledge_answers.hpp"

namespace velmora::cloudservice {

void addHealthRoute(Router& router, sql::Pool& pool, const KnowledgeAnswers& knowledge);

}  // namespace velmora::cloudservice

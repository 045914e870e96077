#include "features/imports/logic/import_upload_rules.h"

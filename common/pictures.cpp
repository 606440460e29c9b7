#include "common/pictures.h"

bool pictures_skipped = false;

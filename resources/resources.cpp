// The pictures are compiled into this library as Qt resources; see pictures.h for their names.
#include "resources/pictures.h"

// Reading the reflection rows of an FCF file written with LIST 8.
#pragma once

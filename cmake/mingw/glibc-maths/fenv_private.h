// SPDX-License-Identifier: GPL-3.0-or-later
// tan sets round-to-nearest around its work; the callers here always run in it.
#pragma once
#define SET_RESTORE_ROUND_53BIT(mode)
#define SET_RESTORE_ROUND(mode)

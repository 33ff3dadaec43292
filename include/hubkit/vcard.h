/* vCard 2.1 codec (it also reads the folding and escapes of 3.0 cards), one
 * header per part:
 *   vcard_types.h  result codes, limits, the property record VcardProp and
 *                  its codes;
 *   vcard_read.h   the property reader and the reader of one vCard into
 *                  records (the forms read);
 *   vcard_write.h  the writer, property by property or from records (the
 *                  form written);
 *   vcard_qp.h     the quoted-printable lines of one property, as the
 *                  writer writes them;
 *   vcard_name.h   structured names (N);
 *   vcard_addr.h   postal addresses (ADR) and organisations (ORG);
 *   vcard_split.h  the splitter that cuts a stream of vCards into single
 *                  objects. */
#ifndef HUBKIT_VCARD_H
#define HUBKIT_VCARD_H

#include "vcard_types.h"
#include "vcard_read.h"
#include "vcard_write.h"
#include "vcard_qp.h"
#include "vcard_name.h"
#include "vcard_addr.h"
#include "vcard_split.h"

#endif

.intel_syntax noprefix
.text
{load} add eax,eax
{load} sub eax,eax
{load} cmp eax,eax
{load} xor eax,eax
test eax,eax
imul eax,eax
{load} add eax,ecx
{load} sub eax,ecx
{load} cmp eax,ecx
{load} xor eax,ecx
{load} mov eax,ecx
test ecx,eax
imul eax,ecx
{load} add eax,edx
{load} sub eax,edx
{load} cmp eax,edx
{load} xor eax,edx
{load} mov eax,edx
test edx,eax
imul eax,edx
{load} add eax,ebx
{load} sub eax,ebx
{load} cmp eax,ebx
{load} xor eax,ebx
{load} mov eax,ebx
test ebx,eax
imul eax,ebx
{load} add eax,esp
{load} sub eax,esp
{load} cmp eax,esp
{load} xor eax,esp
{load} mov eax,esp
test esp,eax
imul eax,esp
{load} add eax,ebp
{load} sub eax,ebp
{load} cmp eax,ebp
{load} xor eax,ebp
{load} mov eax,ebp
test ebp,eax
imul eax,ebp
{load} add eax,esi
{load} sub eax,esi
{load} cmp eax,esi
{load} xor eax,esi
{load} mov eax,esi
test esi,eax
imul eax,esi
{load} add eax,edi
{load} sub eax,edi
{load} cmp eax,edi
{load} xor eax,edi
{load} mov eax,edi
test edi,eax
imul eax,edi
{load} add ecx,eax
{load} sub ecx,eax
{load} cmp ecx,eax
{load} xor ecx,eax
{load} mov ecx,eax
test eax,ecx
imul ecx,eax
{load} add ecx,ecx
{load} sub ecx,ecx
{load} cmp ecx,ecx
{load} xor ecx,ecx
test ecx,ecx
imul ecx,ecx
{load} add ecx,edx
{load} sub ecx,edx
{load} cmp ecx,edx
{load} xor ecx,edx
{load} mov ecx,edx
test edx,ecx
imul ecx,edx
{load} add ecx,ebx
{load} sub ecx,ebx
{load} cmp ecx,ebx
{load} xor ecx,ebx
{load} mov ecx,ebx
test ebx,ecx
imul ecx,ebx
{load} add ecx,esp
{load} sub ecx,esp
{load} cmp ecx,esp
{load} xor ecx,esp
{load} mov ecx,esp
test esp,ecx
imul ecx,esp
{load} add ecx,ebp
{load} sub ecx,ebp
{load} cmp ecx,ebp
{load} xor ecx,ebp
{load} mov ecx,ebp
test ebp,ecx
imul ecx,ebp
{load} add ecx,esi
{load} sub ecx,esi
{load} cmp ecx,esi
{load} xor ecx,esi
{load} mov ecx,esi
test esi,ecx
imul ecx,esi
{load} add ecx,edi
{load} sub ecx,edi
{load} cmp ecx,edi
{load} xor ecx,edi
{load} mov ecx,edi
test edi,ecx
imul ecx,edi
{load} add edx,eax
{load} sub edx,eax
{load} cmp edx,eax
{load} xor edx,eax
{load} mov edx,eax
test eax,edx
imul edx,eax
{load} add edx,ecx
{load} sub edx,ecx
{load} cmp edx,ecx
{load} xor edx,ecx
{load} mov edx,ecx
test ecx,edx
imul edx,ecx
{load} add edx,edx
{load} sub edx,edx
{load} cmp edx,edx
{load} xor edx,edx
test edx,edx
imul edx,edx
{load} add edx,ebx
{load} sub edx,ebx
{load} cmp edx,ebx
{load} xor edx,ebx
{load} mov edx,ebx
test ebx,edx
imul edx,ebx
{load} add edx,esp
{load} sub edx,esp
{load} cmp edx,esp
{load} xor edx,esp
{load} mov edx,esp
test esp,edx
imul edx,esp
{load} add edx,ebp
{load} sub edx,ebp
{load} cmp edx,ebp
{load} xor edx,ebp
{load} mov edx,ebp
test ebp,edx
imul edx,ebp
{load} add edx,esi
{load} sub edx,esi
{load} cmp edx,esi
{load} xor edx,esi
{load} mov edx,esi
test esi,edx
imul edx,esi
{load} add edx,edi
{load} sub edx,edi
{load} cmp edx,edi
{load} xor edx,edi
{load} mov edx,edi
test edi,edx
imul edx,edi
{load} add ebx,eax
{load} sub ebx,eax
{load} cmp ebx,eax
{load} xor ebx,eax
{load} mov ebx,eax
test eax,ebx
imul ebx,eax
{load} add ebx,ecx
{load} sub ebx,ecx
{load} cmp ebx,ecx
{load} xor ebx,ecx
{load} mov ebx,ecx
test ecx,ebx
imul ebx,ecx
{load} add ebx,edx
{load} sub ebx,edx
{load} cmp ebx,edx
{load} xor ebx,edx
{load} mov ebx,edx
test edx,ebx
imul ebx,edx
{load} add ebx,ebx
{load} sub ebx,ebx
{load} cmp ebx,ebx
{load} xor ebx,ebx
test ebx,ebx
imul ebx,ebx
{load} add ebx,esp
{load} sub ebx,esp
{load} cmp ebx,esp
{load} xor ebx,esp
{load} mov ebx,esp
test esp,ebx
imul ebx,esp
{load} add ebx,ebp
{load} sub ebx,ebp
{load} cmp ebx,ebp
{load} xor ebx,ebp
{load} mov ebx,ebp
test ebp,ebx
imul ebx,ebp
{load} add ebx,esi
{load} sub ebx,esi
{load} cmp ebx,esi
{load} xor ebx,esi
{load} mov ebx,esi
test esi,ebx
imul ebx,esi
{load} add ebx,edi
{load} sub ebx,edi
{load} cmp ebx,edi
{load} xor ebx,edi
{load} mov ebx,edi
test edi,ebx
imul ebx,edi
{load} add esp,eax
{load} sub esp,eax
{load} cmp esp,eax
{load} xor esp,eax
{load} mov esp,eax
test eax,esp
imul esp,eax
{load} add esp,ecx
{load} sub esp,ecx
{load} cmp esp,ecx
{load} xor esp,ecx
{load} mov esp,ecx
test ecx,esp
imul esp,ecx
{load} add esp,edx
{load} sub esp,edx
{load} cmp esp,edx
{load} xor esp,edx
{load} mov esp,edx
test edx,esp
imul esp,edx
{load} add esp,ebx
{load} sub esp,ebx
{load} cmp esp,ebx
{load} xor esp,ebx
{load} mov esp,ebx
test ebx,esp
imul esp,ebx
{load} add esp,esp
{load} sub esp,esp
{load} cmp esp,esp
{load} xor esp,esp
test esp,esp
imul esp,esp
{load} add esp,ebp
{load} sub esp,ebp
{load} cmp esp,ebp
{load} xor esp,ebp
{load} mov esp,ebp
test ebp,esp
imul esp,ebp
{load} add esp,esi
{load} sub esp,esi
{load} cmp esp,esi
{load} xor esp,esi
{load} mov esp,esi
test esi,esp
imul esp,esi
{load} add esp,edi
{load} sub esp,edi
{load} cmp esp,edi
{load} xor esp,edi
{load} mov esp,edi
test edi,esp
imul esp,edi
{load} add ebp,eax
{load} sub ebp,eax
{load} cmp ebp,eax
{load} xor ebp,eax
{load} mov ebp,eax
test eax,ebp
imul ebp,eax
{load} add ebp,ecx
{load} sub ebp,ecx
{load} cmp ebp,ecx
{load} xor ebp,ecx
{load} mov ebp,ecx
test ecx,ebp
imul ebp,ecx
{load} add ebp,edx
{load} sub ebp,edx
{load} cmp ebp,edx
{load} xor ebp,edx
{load} mov ebp,edx
test edx,ebp
imul ebp,edx
{load} add ebp,ebx
{load} sub ebp,ebx
{load} cmp ebp,ebx
{load} xor ebp,ebx
{load} mov ebp,ebx
test ebx,ebp
imul ebp,ebx
{load} add ebp,esp
{load} sub ebp,esp
{load} cmp ebp,esp
{load} xor ebp,esp
{load} mov ebp,esp
test esp,ebp
imul ebp,esp
{load} add ebp,ebp
{load} sub ebp,ebp
{load} cmp ebp,ebp
{load} xor ebp,ebp
test ebp,ebp
imul ebp,ebp
{load} add ebp,esi
{load} sub ebp,esi
{load} cmp ebp,esi
{load} xor ebp,esi
{load} mov ebp,esi
test esi,ebp
imul ebp,esi
{load} add ebp,edi
{load} sub ebp,edi
{load} cmp ebp,edi
{load} xor ebp,edi
{load} mov ebp,edi
test edi,ebp
imul ebp,edi
{load} add esi,eax
{load} sub esi,eax
{load} cmp esi,eax
{load} xor esi,eax
{load} mov esi,eax
test eax,esi
imul esi,eax
{load} add esi,ecx
{load} sub esi,ecx
{load} cmp esi,ecx
{load} xor esi,ecx
{load} mov esi,ecx
test ecx,esi
imul esi,ecx
{load} add esi,edx
{load} sub esi,edx
{load} cmp esi,edx
{load} xor esi,edx
{load} mov esi,edx
test edx,esi
imul esi,edx
{load} add esi,ebx
{load} sub esi,ebx
{load} cmp esi,ebx
{load} xor esi,ebx
{load} mov esi,ebx
test ebx,esi
imul esi,ebx
{load} add esi,esp
{load} sub esi,esp
{load} cmp esi,esp
{load} xor esi,esp
{load} mov esi,esp
test esp,esi
imul esi,esp
{load} add esi,ebp
{load} sub esi,ebp
{load} cmp esi,ebp
{load} xor esi,ebp
{load} mov esi,ebp
test ebp,esi
imul esi,ebp
{load} add esi,esi
{load} sub esi,esi
{load} cmp esi,esi
{load} xor esi,esi
test esi,esi
imul esi,esi
{load} add esi,edi
{load} sub esi,edi
{load} cmp esi,edi
{load} xor esi,edi
{load} mov esi,edi
test edi,esi
imul esi,edi
{load} add edi,eax
{load} sub edi,eax
{load} cmp edi,eax
{load} xor edi,eax
{load} mov edi,eax
test eax,edi
imul edi,eax
{load} add edi,ecx
{load} sub edi,ecx
{load} cmp edi,ecx
{load} xor edi,ecx
{load} mov edi,ecx
test ecx,edi
imul edi,ecx
{load} add edi,edx
{load} sub edi,edx
{load} cmp edi,edx
{load} xor edi,edx
{load} mov edi,edx
test edx,edi
imul edi,edx
{load} add edi,ebx
{load} sub edi,ebx
{load} cmp edi,ebx
{load} xor edi,ebx
{load} mov edi,ebx
test ebx,edi
imul edi,ebx
{load} add edi,esp
{load} sub edi,esp
{load} cmp edi,esp
{load} xor edi,esp
{load} mov edi,esp
test esp,edi
imul edi,esp
{load} add edi,ebp
{load} sub edi,ebp
{load} cmp edi,ebp
{load} xor edi,ebp
{load} mov edi,ebp
test ebp,edi
imul edi,ebp
{load} add edi,esi
{load} sub edi,esi
{load} cmp edi,esi
{load} xor edi,esi
{load} mov edi,esi
test esi,edi
imul edi,esi
{load} add edi,edi
{load} sub edi,edi
{load} cmp edi,edi
{load} xor edi,edi
test edi,edi
imul edi,edi
test eax,eax
{load} xor eax,eax
cmp eax,0x1
mov eax,0x1
cmp eax,0xffffffff
mov eax,0xffffffff
cmp eax,0x7f
mov eax,0x7f
cmp eax,0xffffff80
mov eax,0xffffff80
add eax,0x80
sbb eax,0x80
and eax,0x80
sub eax,0x80
cmp eax,0x80
mov eax,0x80
add eax,0xffffff7f
sbb eax,0xffffff7f
and eax,0xffffff7f
sub eax,0xffffff7f
cmp eax,0xffffff7f
mov eax,0xffffff7f
add eax,0x3e8
sbb eax,0x3e8
and eax,0x3e8
sub eax,0x3e8
cmp eax,0x3e8
mov eax,0x3e8
add eax,0x80000000
sbb eax,0x80000000
and eax,0x80000000
sub eax,0x80000000
cmp eax,0x80000000
mov eax,0x80000000
shl eax,0x3
shl eax,0x1f
shr eax,0x3
shr eax,0x1f
sar eax,1
sar eax,0x3
sar eax,0x1f
neg eax
imul eax
push eax
pop eax
add ecx,0x0
sbb ecx,0x0
and ecx,0x0
sub ecx,0x0
test ecx,ecx
{load} xor ecx,ecx
add ecx,0x1
sbb ecx,0x1
and ecx,0x1
sub ecx,0x1
cmp ecx,0x1
mov ecx,0x1
add ecx,0xffffffff
sbb ecx,0xffffffff
and ecx,0xffffffff
sub ecx,0xffffffff
cmp ecx,0xffffffff
mov ecx,0xffffffff
add ecx,0x7f
sbb ecx,0x7f
and ecx,0x7f
sub ecx,0x7f
cmp ecx,0x7f
mov ecx,0x7f
add ecx,0xffffff80
sbb ecx,0xffffff80
and ecx,0xffffff80
sub ecx,0xffffff80
cmp ecx,0xffffff80
mov ecx,0xffffff80
add ecx,0x80
sbb ecx,0x80
and ecx,0x80
sub ecx,0x80
cmp ecx,0x80
mov ecx,0x80
add ecx,0xffffff7f
sbb ecx,0xffffff7f
and ecx,0xffffff7f
sub ecx,0xffffff7f
cmp ecx,0xffffff7f
mov ecx,0xffffff7f
add ecx,0x3e8
sbb ecx,0x3e8
and ecx,0x3e8
sub ecx,0x3e8
cmp ecx,0x3e8
mov ecx,0x3e8
add ecx,0x80000000
sbb ecx,0x80000000
and ecx,0x80000000
sub ecx,0x80000000
cmp ecx,0x80000000
mov ecx,0x80000000
shl ecx,0x3
shl ecx,0x1f
shr ecx,0x3
shr ecx,0x1f
sar ecx,1
sar ecx,0x3
sar ecx,0x1f
neg ecx
imul ecx
push ecx
pop ecx
add edx,0x0
sbb edx,0x0
and edx,0x0
sub edx,0x0
test edx,edx
{load} xor edx,edx
add edx,0x1
sbb edx,0x1
and edx,0x1
sub edx,0x1
cmp edx,0x1
mov edx,0x1
add edx,0xffffffff
sbb edx,0xffffffff
and edx,0xffffffff
sub edx,0xffffffff
cmp edx,0xffffffff
mov edx,0xffffffff
add edx,0x7f
sbb edx,0x7f
and edx,0x7f
sub edx,0x7f
cmp edx,0x7f
mov edx,0x7f
add edx,0xffffff80
sbb edx,0xffffff80
and edx,0xffffff80
sub edx,0xffffff80
cmp edx,0xffffff80
mov edx,0xffffff80
add edx,0x80
sbb edx,0x80
and edx,0x80
sub edx,0x80
cmp edx,0x80
mov edx,0x80
add edx,0xffffff7f
sbb edx,0xffffff7f
and edx,0xffffff7f
sub edx,0xffffff7f
cmp edx,0xffffff7f
mov edx,0xffffff7f
add edx,0x3e8
sbb edx,0x3e8
and edx,0x3e8
sub edx,0x3e8
cmp edx,0x3e8
mov edx,0x3e8
add edx,0x80000000
sbb edx,0x80000000
and edx,0x80000000
sub edx,0x80000000
cmp edx,0x80000000
mov edx,0x80000000
shl edx,0x3
shl edx,0x1f
shr edx,0x3
shr edx,0x1f
sar edx,1
sar edx,0x3
sar edx,0x1f
neg edx
imul edx
push edx
pop edx
add ebx,0x0
sbb ebx,0x0
and ebx,0x0
sub ebx,0x0
test ebx,ebx
{load} xor ebx,ebx
add ebx,0x1
sbb ebx,0x1
and ebx,0x1
sub ebx,0x1
cmp ebx,0x1
mov ebx,0x1
add ebx,0xffffffff
sbb ebx,0xffffffff
and ebx,0xffffffff
sub ebx,0xffffffff
cmp ebx,0xffffffff
mov ebx,0xffffffff
add ebx,0x7f
sbb ebx,0x7f
and ebx,0x7f
sub ebx,0x7f
cmp ebx,0x7f
mov ebx,0x7f
add ebx,0xffffff80
sbb ebx,0xffffff80
and ebx,0xffffff80
sub ebx,0xffffff80
cmp ebx,0xffffff80
mov ebx,0xffffff80
add ebx,0x80
sbb ebx,0x80
and ebx,0x80
sub ebx,0x80
cmp ebx,0x80
mov ebx,0x80
add ebx,0xffffff7f
sbb ebx,0xffffff7f
and ebx,0xffffff7f
sub ebx,0xffffff7f
cmp ebx,0xffffff7f
mov ebx,0xffffff7f
add ebx,0x3e8
sbb ebx,0x3e8
and ebx,0x3e8
sub ebx,0x3e8
cmp ebx,0x3e8
mov ebx,0x3e8
add ebx,0x80000000
sbb ebx,0x80000000
and ebx,0x80000000
sub ebx,0x80000000
cmp ebx,0x80000000
mov ebx,0x80000000
shl ebx,0x3
shl ebx,0x1f
shr ebx,0x3
shr ebx,0x1f
sar ebx,1
sar ebx,0x3
sar ebx,0x1f
neg ebx
imul ebx
push ebx
pop ebx
add esp,0x0
sbb esp,0x0
and esp,0x0
sub esp,0x0
test esp,esp
{load} xor esp,esp
add esp,0x1
sbb esp,0x1
and esp,0x1
sub esp,0x1
cmp esp,0x1
mov esp,0x1
add esp,0xffffffff
sbb esp,0xffffffff
and esp,0xffffffff
sub esp,0xffffffff
cmp esp,0xffffffff
mov esp,0xffffffff
add esp,0x7f
sbb esp,0x7f
and esp,0x7f
sub esp,0x7f
cmp esp,0x7f
mov esp,0x7f
add esp,0xffffff80
sbb esp,0xffffff80
and esp,0xffffff80
sub esp,0xffffff80
cmp esp,0xffffff80
mov esp,0xffffff80
add esp,0x80
sbb esp,0x80
and esp,0x80
sub esp,0x80
cmp esp,0x80
mov esp,0x80
add esp,0xffffff7f
sbb esp,0xffffff7f
and esp,0xffffff7f
sub esp,0xffffff7f
cmp esp,0xffffff7f
mov esp,0xffffff7f
add esp,0x3e8
sbb esp,0x3e8
and esp,0x3e8
sub esp,0x3e8
cmp esp,0x3e8
mov esp,0x3e8
add esp,0x80000000
sbb esp,0x80000000
and esp,0x80000000
sub esp,0x80000000
cmp esp,0x80000000
mov esp,0x80000000
shl esp,0x3
shl esp,0x1f
shr esp,0x3
shr esp,0x1f
sar esp,1
sar esp,0x3
sar esp,0x1f
neg esp
imul esp
push esp
pop esp
add ebp,0x0
sbb ebp,0x0
and ebp,0x0
sub ebp,0x0
test ebp,ebp
{load} xor ebp,ebp
add ebp,0x1
sbb ebp,0x1
and ebp,0x1
sub ebp,0x1
cmp ebp,0x1
mov ebp,0x1
add ebp,0xffffffff
sbb ebp,0xffffffff
and ebp,0xffffffff
sub ebp,0xffffffff
cmp ebp,0xffffffff
mov ebp,0xffffffff
add ebp,0x7f
sbb ebp,0x7f
and ebp,0x7f
sub ebp,0x7f
cmp ebp,0x7f
mov ebp,0x7f
add ebp,0xffffff80
sbb ebp,0xffffff80
and ebp,0xffffff80
sub ebp,0xffffff80
cmp ebp,0xffffff80
mov ebp,0xffffff80
add ebp,0x80
sbb ebp,0x80
and ebp,0x80
sub ebp,0x80
cmp ebp,0x80
mov ebp,0x80
add ebp,0xffffff7f
sbb ebp,0xffffff7f
and ebp,0xffffff7f
sub ebp,0xffffff7f
cmp ebp,0xffffff7f
mov ebp,0xffffff7f
add ebp,0x3e8
sbb ebp,0x3e8
and ebp,0x3e8
sub ebp,0x3e8
cmp ebp,0x3e8
mov ebp,0x3e8
add ebp,0x80000000
sbb ebp,0x80000000
and ebp,0x80000000
sub ebp,0x80000000
cmp ebp,0x80000000
mov ebp,0x80000000
shl ebp,0x3
shl ebp,0x1f
shr ebp,0x3
shr ebp,0x1f
sar ebp,1
sar ebp,0x3
sar ebp,0x1f
neg ebp
imul ebp
push ebp
pop ebp
add esi,0x0
sbb esi,0x0
and esi,0x0
sub esi,0x0
test esi,esi
{load} xor esi,esi
add esi,0x1
sbb esi,0x1
and esi,0x1
sub esi,0x1
cmp esi,0x1
mov esi,0x1
add esi,0xffffffff
sbb esi,0xffffffff
and esi,0xffffffff
sub esi,0xffffffff
cmp esi,0xffffffff
mov esi,0xffffffff
add esi,0x7f
sbb esi,0x7f
and esi,0x7f
sub esi,0x7f
cmp esi,0x7f
mov esi,0x7f
add esi,0xffffff80
sbb esi,0xffffff80
and esi,0xffffff80
sub esi,0xffffff80
cmp esi,0xffffff80
mov esi,0xffffff80
add esi,0x80
sbb esi,0x80
and esi,0x80
sub esi,0x80
cmp esi,0x80
mov esi,0x80
add esi,0xffffff7f
sbb esi,0xffffff7f
and esi,0xffffff7f
sub esi,0xffffff7f
cmp esi,0xffffff7f
mov esi,0xffffff7f
add esi,0x3e8
sbb esi,0x3e8
and esi,0x3e8
sub esi,0x3e8
cmp esi,0x3e8
mov esi,0x3e8
add esi,0x80000000
sbb esi,0x80000000
and esi,0x80000000
sub esi,0x80000000
cmp esi,0x80000000
mov esi,0x80000000
shl esi,0x3
shl esi,0x1f
shr esi,0x3
shr esi,0x1f
sar esi,1
sar esi,0x3
sar esi,0x1f
neg esi
imul esi
push esi
pop esi
add edi,0x0
sbb edi,0x0
and edi,0x0
sub edi,0x0
test edi,edi
{load} xor edi,edi
add edi,0x1
sbb edi,0x1
and edi,0x1
sub edi,0x1
cmp edi,0x1
mov edi,0x1
add edi,0xffffffff
sbb edi,0xffffffff
and edi,0xffffffff
sub edi,0xffffffff
cmp edi,0xffffffff
mov edi,0xffffffff
add edi,0x7f
sbb edi,0x7f
and edi,0x7f
sub edi,0x7f
cmp edi,0x7f
mov edi,0x7f
add edi,0xffffff80
sbb edi,0xffffff80
and edi,0xffffff80
sub edi,0xffffff80
cmp edi,0xffffff80
mov edi,0xffffff80
add edi,0x80
sbb edi,0x80
and edi,0x80
sub edi,0x80
cmp edi,0x80
mov edi,0x80
add edi,0xffffff7f
sbb edi,0xffffff7f
and edi,0xffffff7f
sub edi,0xffffff7f
cmp edi,0xffffff7f
mov edi,0xffffff7f
add edi,0x3e8
sbb edi,0x3e8
and edi,0x3e8
sub edi,0x3e8
cmp edi,0x3e8
mov edi,0x3e8
add edi,0x80000000
sbb edi,0x80000000
and edi,0x80000000
sub edi,0x80000000
cmp edi,0x80000000
mov edi,0x80000000
shl edi,0x3
shl edi,0x1f
shr edi,0x3
shr edi,0x1f
sar edi,1
sar edi,0x3
sar edi,0x1f
neg edi
imul edi
push edi
pop edi
push 0x0
push 0x1
push 0xffffffff
push 0x7f
push 0x80
push 0xffffff7f
push 0x3e8
push 0x80000000
mov eax,DWORD PTR [eax]
mov DWORD PTR [eax],eax
lea eax,[eax]
add eax,DWORD PTR [eax]
sub eax,DWORD PTR [eax]
cmp eax,DWORD PTR [eax]
imul eax,DWORD PTR [eax]
into
mov ecx,DWORD PTR [eax]
mov DWORD PTR [eax],ecx
lea ecx,[eax]
add ecx,DWORD PTR [eax]
sub ecx,DWORD PTR [eax]
cmp ecx,DWORD PTR [eax]
imul ecx,DWORD PTR [eax]
into
mov edx,DWORD PTR [eax]
mov DWORD PTR [eax],edx
lea edx,[eax]
add edx,DWORD PTR [eax]
sub edx,DWORD PTR [eax]
cmp edx,DWORD PTR [eax]
imul edx,DWORD PTR [eax]
into
mov ebx,DWORD PTR [eax]
mov DWORD PTR [eax],ebx
lea ebx,[eax]
add ebx,DWORD PTR [eax]
sub ebx,DWORD PTR [eax]
cmp ebx,DWORD PTR [eax]
imul ebx,DWORD PTR [eax]
into
mov esp,DWORD PTR [eax]
mov DWORD PTR [eax],esp
lea esp,[eax]
add esp,DWORD PTR [eax]
sub esp,DWORD PTR [eax]
cmp esp,DWORD PTR [eax]
imul esp,DWORD PTR [eax]
into
mov ebp,DWORD PTR [eax]
mov DWORD PTR [eax],ebp
lea ebp,[eax]
add ebp,DWORD PTR [eax]
sub ebp,DWORD PTR [eax]
cmp ebp,DWORD PTR [eax]
imul ebp,DWORD PTR [eax]
into
mov esi,DWORD PTR [eax]
mov DWORD PTR [eax],esi
lea esi,[eax]
add esi,DWORD PTR [eax]
sub esi,DWORD PTR [eax]
cmp esi,DWORD PTR [eax]
imul esi,DWORD PTR [eax]
into
mov edi,DWORD PTR [eax]
mov DWORD PTR [eax],edi
lea edi,[eax]
add edi,DWORD PTR [eax]
sub edi,DWORD PTR [eax]
cmp edi,DWORD PTR [eax]
imul edi,DWORD PTR [eax]
into
push DWORD PTR [eax]
jmp DWORD PTR [eax]
mov DWORD PTR [eax],0x12345
fild DWORD PTR [eax]
fwait
fld QWORD PTR [eax]
fwait
fstp QWORD PTR [eax]
fwait
mov eax,DWORD PTR [eax+0x8]
mov DWORD PTR [eax+0x8],eax
lea eax,[eax+0x8]
add eax,DWORD PTR [eax+0x8]
sub eax,DWORD PTR [eax+0x8]
cmp eax,DWORD PTR [eax+0x8]
imul eax,DWORD PTR [eax+0x8]
into
mov ecx,DWORD PTR [eax+0x8]
mov DWORD PTR [eax+0x8],ecx
lea ecx,[eax+0x8]
add ecx,DWORD PTR [eax+0x8]
sub ecx,DWORD PTR [eax+0x8]
cmp ecx,DWORD PTR [eax+0x8]
imul ecx,DWORD PTR [eax+0x8]
into
mov edx,DWORD PTR [eax+0x8]
mov DWORD PTR [eax+0x8],edx
lea edx,[eax+0x8]
add edx,DWORD PTR [eax+0x8]
sub edx,DWORD PTR [eax+0x8]
cmp edx,DWORD PTR [eax+0x8]
imul edx,DWORD PTR [eax+0x8]
into
mov ebx,DWORD PTR [eax+0x8]
mov DWORD PTR [eax+0x8],ebx
lea ebx,[eax+0x8]
add ebx,DWORD PTR [eax+0x8]
sub ebx,DWORD PTR [eax+0x8]
cmp ebx,DWORD PTR [eax+0x8]
imul ebx,DWORD PTR [eax+0x8]
into
mov esp,DWORD PTR [eax+0x8]
mov DWORD PTR [eax+0x8],esp
lea esp,[eax+0x8]
add esp,DWORD PTR [eax+0x8]
sub esp,DWORD PTR [eax+0x8]
cmp esp,DWORD PTR [eax+0x8]
imul esp,DWORD PTR [eax+0x8]
into
mov ebp,DWORD PTR [eax+0x8]
mov DWORD PTR [eax+0x8],ebp
lea ebp,[eax+0x8]
add ebp,DWORD PTR [eax+0x8]
sub ebp,DWORD PTR [eax+0x8]
cmp ebp,DWORD PTR [eax+0x8]
imul ebp,DWORD PTR [eax+0x8]
into
mov esi,DWORD PTR [eax+0x8]
mov DWORD PTR [eax+0x8],esi
lea esi,[eax+0x8]
add esi,DWORD PTR [eax+0x8]
sub esi,DWORD PTR [eax+0x8]
cmp esi,DWORD PTR [eax+0x8]
imul esi,DWORD PTR [eax+0x8]
into
mov edi,DWORD PTR [eax+0x8]
mov DWORD PTR [eax+0x8],edi
lea edi,[eax+0x8]
add edi,DWORD PTR [eax+0x8]
sub edi,DWORD PTR [eax+0x8]
cmp edi,DWORD PTR [eax+0x8]
imul edi,DWORD PTR [eax+0x8]
into
push DWORD PTR [eax+0x8]
jmp DWORD PTR [eax+0x8]
mov DWORD PTR [eax+0x8],0x12345
fild DWORD PTR [eax+0x8]
fwait
fld QWORD PTR [eax+0x8]
fwait
fstp QWORD PTR [eax+0x8]
fwait
mov eax,DWORD PTR [eax-0xc8]
mov DWORD PTR [eax-0xc8],eax
lea eax,[eax-0xc8]
add eax,DWORD PTR [eax-0xc8]
sub eax,DWORD PTR [eax-0xc8]
cmp eax,DWORD PTR [eax-0xc8]
imul eax,DWORD PTR [eax-0xc8]
into
mov ecx,DWORD PTR [eax-0xc8]
mov DWORD PTR [eax-0xc8],ecx
lea ecx,[eax-0xc8]
add ecx,DWORD PTR [eax-0xc8]
sub ecx,DWORD PTR [eax-0xc8]
cmp ecx,DWORD PTR [eax-0xc8]
imul ecx,DWORD PTR [eax-0xc8]
into
mov edx,DWORD PTR [eax-0xc8]
mov DWORD PTR [eax-0xc8],edx
lea edx,[eax-0xc8]
add edx,DWORD PTR [eax-0xc8]
sub edx,DWORD PTR [eax-0xc8]
cmp edx,DWORD PTR [eax-0xc8]
imul edx,DWORD PTR [eax-0xc8]
into
mov ebx,DWORD PTR [eax-0xc8]
mov DWORD PTR [eax-0xc8],ebx
lea ebx,[eax-0xc8]
add ebx,DWORD PTR [eax-0xc8]
sub ebx,DWORD PTR [eax-0xc8]
cmp ebx,DWORD PTR [eax-0xc8]
imul ebx,DWORD PTR [eax-0xc8]
into
mov esp,DWORD PTR [eax-0xc8]
mov DWORD PTR [eax-0xc8],esp
lea esp,[eax-0xc8]
add esp,DWORD PTR [eax-0xc8]
sub esp,DWORD PTR [eax-0xc8]
cmp esp,DWORD PTR [eax-0xc8]
imul esp,DWORD PTR [eax-0xc8]
into
mov ebp,DWORD PTR [eax-0xc8]
mov DWORD PTR [eax-0xc8],ebp
lea ebp,[eax-0xc8]
add ebp,DWORD PTR [eax-0xc8]
sub ebp,DWORD PTR [eax-0xc8]
cmp ebp,DWORD PTR [eax-0xc8]
imul ebp,DWORD PTR [eax-0xc8]
into
mov esi,DWORD PTR [eax-0xc8]
mov DWORD PTR [eax-0xc8],esi
lea esi,[eax-0xc8]
add esi,DWORD PTR [eax-0xc8]
sub esi,DWORD PTR [eax-0xc8]
cmp esi,DWORD PTR [eax-0xc8]
imul esi,DWORD PTR [eax-0xc8]
into
mov edi,DWORD PTR [eax-0xc8]
mov DWORD PTR [eax-0xc8],edi
lea edi,[eax-0xc8]
add edi,DWORD PTR [eax-0xc8]
sub edi,DWORD PTR [eax-0xc8]
cmp edi,DWORD PTR [eax-0xc8]
imul edi,DWORD PTR [eax-0xc8]
into
push DWORD PTR [eax-0xc8]
jmp DWORD PTR [eax-0xc8]
mov DWORD PTR [eax-0xc8],0x12345
fild DWORD PTR [eax-0xc8]
fwait
fld QWORD PTR [eax-0xc8]
fwait
fstp QWORD PTR [eax-0xc8]
fwait
mov eax,DWORD PTR [ecx]
mov DWORD PTR [ecx],eax
lea eax,[ecx]
add eax,DWORD PTR [ecx]
sub eax,DWORD PTR [ecx]
cmp eax,DWORD PTR [ecx]
imul eax,DWORD PTR [ecx]
into
mov ecx,DWORD PTR [ecx]
mov DWORD PTR [ecx],ecx
lea ecx,[ecx]
add ecx,DWORD PTR [ecx]
sub ecx,DWORD PTR [ecx]
cmp ecx,DWORD PTR [ecx]
imul ecx,DWORD PTR [ecx]
into
mov edx,DWORD PTR [ecx]
mov DWORD PTR [ecx],edx
lea edx,[ecx]
add edx,DWORD PTR [ecx]
sub edx,DWORD PTR [ecx]
cmp edx,DWORD PTR [ecx]
imul edx,DWORD PTR [ecx]
into
mov ebx,DWORD PTR [ecx]
mov DWORD PTR [ecx],ebx
lea ebx,[ecx]
add ebx,DWORD PTR [ecx]
sub ebx,DWORD PTR [ecx]
cmp ebx,DWORD PTR [ecx]
imul ebx,DWORD PTR [ecx]
into
mov esp,DWORD PTR [ecx]
mov DWORD PTR [ecx],esp
lea esp,[ecx]
add esp,DWORD PTR [ecx]
sub esp,DWORD PTR [ecx]
cmp esp,DWORD PTR [ecx]
imul esp,DWORD PTR [ecx]
into
mov ebp,DWORD PTR [ecx]
mov DWORD PTR [ecx],ebp
lea ebp,[ecx]
add ebp,DWORD PTR [ecx]
sub ebp,DWORD PTR [ecx]
cmp ebp,DWORD PTR [ecx]
imul ebp,DWORD PTR [ecx]
into
mov esi,DWORD PTR [ecx]
mov DWORD PTR [ecx],esi
lea esi,[ecx]
add esi,DWORD PTR [ecx]
sub esi,DWORD PTR [ecx]
cmp esi,DWORD PTR [ecx]
imul esi,DWORD PTR [ecx]
into
mov edi,DWORD PTR [ecx]
mov DWORD PTR [ecx],edi
lea edi,[ecx]
add edi,DWORD PTR [ecx]
sub edi,DWORD PTR [ecx]
cmp edi,DWORD PTR [ecx]
imul edi,DWORD PTR [ecx]
into
push DWORD PTR [ecx]
jmp DWORD PTR [ecx]
mov DWORD PTR [ecx],0x12345
fild DWORD PTR [ecx]
fwait
fld QWORD PTR [ecx]
fwait
fstp QWORD PTR [ecx]
fwait
mov eax,DWORD PTR [ecx+0x8]
mov DWORD PTR [ecx+0x8],eax
lea eax,[ecx+0x8]
add eax,DWORD PTR [ecx+0x8]
sub eax,DWORD PTR [ecx+0x8]
cmp eax,DWORD PTR [ecx+0x8]
imul eax,DWORD PTR [ecx+0x8]
into
mov ecx,DWORD PTR [ecx+0x8]
mov DWORD PTR [ecx+0x8],ecx
lea ecx,[ecx+0x8]
add ecx,DWORD PTR [ecx+0x8]
sub ecx,DWORD PTR [ecx+0x8]
cmp ecx,DWORD PTR [ecx+0x8]
imul ecx,DWORD PTR [ecx+0x8]
into
mov edx,DWORD PTR [ecx+0x8]
mov DWORD PTR [ecx+0x8],edx
lea edx,[ecx+0x8]
add edx,DWORD PTR [ecx+0x8]
sub edx,DWORD PTR [ecx+0x8]
cmp edx,DWORD PTR [ecx+0x8]
imul edx,DWORD PTR [ecx+0x8]
into
mov ebx,DWORD PTR [ecx+0x8]
mov DWORD PTR [ecx+0x8],ebx
lea ebx,[ecx+0x8]
add ebx,DWORD PTR [ecx+0x8]
sub ebx,DWORD PTR [ecx+0x8]
cmp ebx,DWORD PTR [ecx+0x8]
imul ebx,DWORD PTR [ecx+0x8]
into
mov esp,DWORD PTR [ecx+0x8]
mov DWORD PTR [ecx+0x8],esp
lea esp,[ecx+0x8]
add esp,DWORD PTR [ecx+0x8]
sub esp,DWORD PTR [ecx+0x8]
cmp esp,DWORD PTR [ecx+0x8]
imul esp,DWORD PTR [ecx+0x8]
into
mov ebp,DWORD PTR [ecx+0x8]
mov DWORD PTR [ecx+0x8],ebp
lea ebp,[ecx+0x8]
add ebp,DWORD PTR [ecx+0x8]
sub ebp,DWORD PTR [ecx+0x8]
cmp ebp,DWORD PTR [ecx+0x8]
imul ebp,DWORD PTR [ecx+0x8]
into
mov esi,DWORD PTR [ecx+0x8]
mov DWORD PTR [ecx+0x8],esi
lea esi,[ecx+0x8]
add esi,DWORD PTR [ecx+0x8]
sub esi,DWORD PTR [ecx+0x8]
cmp esi,DWORD PTR [ecx+0x8]
imul esi,DWORD PTR [ecx+0x8]
into
mov edi,DWORD PTR [ecx+0x8]
mov DWORD PTR [ecx+0x8],edi
lea edi,[ecx+0x8]
add edi,DWORD PTR [ecx+0x8]
sub edi,DWORD PTR [ecx+0x8]
cmp edi,DWORD PTR [ecx+0x8]
imul edi,DWORD PTR [ecx+0x8]
into
push DWORD PTR [ecx+0x8]
jmp DWORD PTR [ecx+0x8]
mov DWORD PTR [ecx+0x8],0x12345
fild DWORD PTR [ecx+0x8]
fwait
fld QWORD PTR [ecx+0x8]
fwait
fstp QWORD PTR [ecx+0x8]
fwait
mov eax,DWORD PTR [ecx-0xc8]
mov DWORD PTR [ecx-0xc8],eax
lea eax,[ecx-0xc8]
add eax,DWORD PTR [ecx-0xc8]
sub eax,DWORD PTR [ecx-0xc8]
cmp eax,DWORD PTR [ecx-0xc8]
imul eax,DWORD PTR [ecx-0xc8]
into
mov ecx,DWORD PTR [ecx-0xc8]
mov DWORD PTR [ecx-0xc8],ecx
lea ecx,[ecx-0xc8]
add ecx,DWORD PTR [ecx-0xc8]
sub ecx,DWORD PTR [ecx-0xc8]
cmp ecx,DWORD PTR [ecx-0xc8]
imul ecx,DWORD PTR [ecx-0xc8]
into
mov edx,DWORD PTR [ecx-0xc8]
mov DWORD PTR [ecx-0xc8],edx
lea edx,[ecx-0xc8]
add edx,DWORD PTR [ecx-0xc8]
sub edx,DWORD PTR [ecx-0xc8]
cmp edx,DWORD PTR [ecx-0xc8]
imul edx,DWORD PTR [ecx-0xc8]
into
mov ebx,DWORD PTR [ecx-0xc8]
mov DWORD PTR [ecx-0xc8],ebx
lea ebx,[ecx-0xc8]
add ebx,DWORD PTR [ecx-0xc8]
sub ebx,DWORD PTR [ecx-0xc8]
cmp ebx,DWORD PTR [ecx-0xc8]
imul ebx,DWORD PTR [ecx-0xc8]
into
mov esp,DWORD PTR [ecx-0xc8]
mov DWORD PTR [ecx-0xc8],esp
lea esp,[ecx-0xc8]
add esp,DWORD PTR [ecx-0xc8]
sub esp,DWORD PTR [ecx-0xc8]
cmp esp,DWORD PTR [ecx-0xc8]
imul esp,DWORD PTR [ecx-0xc8]
into
mov ebp,DWORD PTR [ecx-0xc8]
mov DWORD PTR [ecx-0xc8],ebp
lea ebp,[ecx-0xc8]
add ebp,DWORD PTR [ecx-0xc8]
sub ebp,DWORD PTR [ecx-0xc8]
cmp ebp,DWORD PTR [ecx-0xc8]
imul ebp,DWORD PTR [ecx-0xc8]
into
mov esi,DWORD PTR [ecx-0xc8]
mov DWORD PTR [ecx-0xc8],esi
lea esi,[ecx-0xc8]
add esi,DWORD PTR [ecx-0xc8]
sub esi,DWORD PTR [ecx-0xc8]
cmp esi,DWORD PTR [ecx-0xc8]
imul esi,DWORD PTR [ecx-0xc8]
into
mov edi,DWORD PTR [ecx-0xc8]
mov DWORD PTR [ecx-0xc8],edi
lea edi,[ecx-0xc8]
add edi,DWORD PTR [ecx-0xc8]
sub edi,DWORD PTR [ecx-0xc8]
cmp edi,DWORD PTR [ecx-0xc8]
imul edi,DWORD PTR [ecx-0xc8]
into
push DWORD PTR [ecx-0xc8]
jmp DWORD PTR [ecx-0xc8]
mov DWORD PTR [ecx-0xc8],0x12345
fild DWORD PTR [ecx-0xc8]
fwait
fld QWORD PTR [ecx-0xc8]
fwait
fstp QWORD PTR [ecx-0xc8]
fwait
mov eax,DWORD PTR [edx]
mov DWORD PTR [edx],eax
lea eax,[edx]
add eax,DWORD PTR [edx]
sub eax,DWORD PTR [edx]
cmp eax,DWORD PTR [edx]
imul eax,DWORD PTR [edx]
into
mov ecx,DWORD PTR [edx]
mov DWORD PTR [edx],ecx
lea ecx,[edx]
add ecx,DWORD PTR [edx]
sub ecx,DWORD PTR [edx]
cmp ecx,DWORD PTR [edx]
imul ecx,DWORD PTR [edx]
into
mov edx,DWORD PTR [edx]
mov DWORD PTR [edx],edx
lea edx,[edx]
add edx,DWORD PTR [edx]
sub edx,DWORD PTR [edx]
cmp edx,DWORD PTR [edx]
imul edx,DWORD PTR [edx]
into
mov ebx,DWORD PTR [edx]
mov DWORD PTR [edx],ebx
lea ebx,[edx]
add ebx,DWORD PTR [edx]
sub ebx,DWORD PTR [edx]
cmp ebx,DWORD PTR [edx]
imul ebx,DWORD PTR [edx]
into
mov esp,DWORD PTR [edx]
mov DWORD PTR [edx],esp
lea esp,[edx]
add esp,DWORD PTR [edx]
sub esp,DWORD PTR [edx]
cmp esp,DWORD PTR [edx]
imul esp,DWORD PTR [edx]
into
mov ebp,DWORD PTR [edx]
mov DWORD PTR [edx],ebp
lea ebp,[edx]
add ebp,DWORD PTR [edx]
sub ebp,DWORD PTR [edx]
cmp ebp,DWORD PTR [edx]
imul ebp,DWORD PTR [edx]
into
mov esi,DWORD PTR [edx]
mov DWORD PTR [edx],esi
lea esi,[edx]
add esi,DWORD PTR [edx]
sub esi,DWORD PTR [edx]
cmp esi,DWORD PTR [edx]
imul esi,DWORD PTR [edx]
into
mov edi,DWORD PTR [edx]
mov DWORD PTR [edx],edi
lea edi,[edx]
add edi,DWORD PTR [edx]
sub edi,DWORD PTR [edx]
cmp edi,DWORD PTR [edx]
imul edi,DWORD PTR [edx]
into
push DWORD PTR [edx]
jmp DWORD PTR [edx]
mov DWORD PTR [edx],0x12345
fild DWORD PTR [edx]
fwait
fld QWORD PTR [edx]
fwait
fstp QWORD PTR [edx]
fwait
mov eax,DWORD PTR [edx+0x8]
mov DWORD PTR [edx+0x8],eax
lea eax,[edx+0x8]
add eax,DWORD PTR [edx+0x8]
sub eax,DWORD PTR [edx+0x8]
cmp eax,DWORD PTR [edx+0x8]
imul eax,DWORD PTR [edx+0x8]
into
mov ecx,DWORD PTR [edx+0x8]
mov DWORD PTR [edx+0x8],ecx
lea ecx,[edx+0x8]
add ecx,DWORD PTR [edx+0x8]
sub ecx,DWORD PTR [edx+0x8]
cmp ecx,DWORD PTR [edx+0x8]
imul ecx,DWORD PTR [edx+0x8]
into
mov edx,DWORD PTR [edx+0x8]
mov DWORD PTR [edx+0x8],edx
lea edx,[edx+0x8]
add edx,DWORD PTR [edx+0x8]
sub edx,DWORD PTR [edx+0x8]
cmp edx,DWORD PTR [edx+0x8]
imul edx,DWORD PTR [edx+0x8]
into
mov ebx,DWORD PTR [edx+0x8]
mov DWORD PTR [edx+0x8],ebx
lea ebx,[edx+0x8]
add ebx,DWORD PTR [edx+0x8]
sub ebx,DWORD PTR [edx+0x8]
cmp ebx,DWORD PTR [edx+0x8]
imul ebx,DWORD PTR [edx+0x8]
into
mov esp,DWORD PTR [edx+0x8]
mov DWORD PTR [edx+0x8],esp
lea esp,[edx+0x8]
add esp,DWORD PTR [edx+0x8]
sub esp,DWORD PTR [edx+0x8]
cmp esp,DWORD PTR [edx+0x8]
imul esp,DWORD PTR [edx+0x8]
into
mov ebp,DWORD PTR [edx+0x8]
mov DWORD PTR [edx+0x8],ebp
lea ebp,[edx+0x8]
add ebp,DWORD PTR [edx+0x8]
sub ebp,DWORD PTR [edx+0x8]
cmp ebp,DWORD PTR [edx+0x8]
imul ebp,DWORD PTR [edx+0x8]
into
mov esi,DWORD PTR [edx+0x8]
mov DWORD PTR [edx+0x8],esi
lea esi,[edx+0x8]
add esi,DWORD PTR [edx+0x8]
sub esi,DWORD PTR [edx+0x8]
cmp esi,DWORD PTR [edx+0x8]
imul esi,DWORD PTR [edx+0x8]
into
mov edi,DWORD PTR [edx+0x8]
mov DWORD PTR [edx+0x8],edi
lea edi,[edx+0x8]
add edi,DWORD PTR [edx+0x8]
sub edi,DWORD PTR [edx+0x8]
cmp edi,DWORD PTR [edx+0x8]
imul edi,DWORD PTR [edx+0x8]
into
push DWORD PTR [edx+0x8]
jmp DWORD PTR [edx+0x8]
mov DWORD PTR [edx+0x8],0x12345
fild DWORD PTR [edx+0x8]
fwait
fld QWORD PTR [edx+0x8]
fwait
fstp QWORD PTR [edx+0x8]
fwait
mov eax,DWORD PTR [edx-0xc8]
mov DWORD PTR [edx-0xc8],eax
lea eax,[edx-0xc8]
add eax,DWORD PTR [edx-0xc8]
sub eax,DWORD PTR [edx-0xc8]
cmp eax,DWORD PTR [edx-0xc8]
imul eax,DWORD PTR [edx-0xc8]
into
mov ecx,DWORD PTR [edx-0xc8]
mov DWORD PTR [edx-0xc8],ecx
lea ecx,[edx-0xc8]
add ecx,DWORD PTR [edx-0xc8]
sub ecx,DWORD PTR [edx-0xc8]
cmp ecx,DWORD PTR [edx-0xc8]
imul ecx,DWORD PTR [edx-0xc8]
into
mov edx,DWORD PTR [edx-0xc8]
mov DWORD PTR [edx-0xc8],edx
lea edx,[edx-0xc8]
add edx,DWORD PTR [edx-0xc8]
sub edx,DWORD PTR [edx-0xc8]
cmp edx,DWORD PTR [edx-0xc8]
imul edx,DWORD PTR [edx-0xc8]
into
mov ebx,DWORD PTR [edx-0xc8]
mov DWORD PTR [edx-0xc8],ebx
lea ebx,[edx-0xc8]
add ebx,DWORD PTR [edx-0xc8]
sub ebx,DWORD PTR [edx-0xc8]
cmp ebx,DWORD PTR [edx-0xc8]
imul ebx,DWORD PTR [edx-0xc8]
into
mov esp,DWORD PTR [edx-0xc8]
mov DWORD PTR [edx-0xc8],esp
lea esp,[edx-0xc8]
add esp,DWORD PTR [edx-0xc8]
sub esp,DWORD PTR [edx-0xc8]
cmp esp,DWORD PTR [edx-0xc8]
imul esp,DWORD PTR [edx-0xc8]
into
mov ebp,DWORD PTR [edx-0xc8]
mov DWORD PTR [edx-0xc8],ebp
lea ebp,[edx-0xc8]
add ebp,DWORD PTR [edx-0xc8]
sub ebp,DWORD PTR [edx-0xc8]
cmp ebp,DWORD PTR [edx-0xc8]
imul ebp,DWORD PTR [edx-0xc8]
into
mov esi,DWORD PTR [edx-0xc8]
mov DWORD PTR [edx-0xc8],esi
lea esi,[edx-0xc8]
add esi,DWORD PTR [edx-0xc8]
sub esi,DWORD PTR [edx-0xc8]
cmp esi,DWORD PTR [edx-0xc8]
imul esi,DWORD PTR [edx-0xc8]
into
mov edi,DWORD PTR [edx-0xc8]
mov DWORD PTR [edx-0xc8],edi
lea edi,[edx-0xc8]
add edi,DWORD PTR [edx-0xc8]
sub edi,DWORD PTR [edx-0xc8]
cmp edi,DWORD PTR [edx-0xc8]
imul edi,DWORD PTR [edx-0xc8]
into
push DWORD PTR [edx-0xc8]
jmp DWORD PTR [edx-0xc8]
mov DWORD PTR [edx-0xc8],0x12345
fild DWORD PTR [edx-0xc8]
fwait
fld QWORD PTR [edx-0xc8]
fwait
fstp QWORD PTR [edx-0xc8]
fwait
mov eax,DWORD PTR [ebx]
mov DWORD PTR [ebx],eax
lea eax,[ebx]
add eax,DWORD PTR [ebx]
sub eax,DWORD PTR [ebx]
cmp eax,DWORD PTR [ebx]
imul eax,DWORD PTR [ebx]
into
mov ecx,DWORD PTR [ebx]
mov DWORD PTR [ebx],ecx
lea ecx,[ebx]
add ecx,DWORD PTR [ebx]
sub ecx,DWORD PTR [ebx]
cmp ecx,DWORD PTR [ebx]
imul ecx,DWORD PTR [ebx]
into
mov edx,DWORD PTR [ebx]
mov DWORD PTR [ebx],edx
lea edx,[ebx]
add edx,DWORD PTR [ebx]
sub edx,DWORD PTR [ebx]
cmp edx,DWORD PTR [ebx]
imul edx,DWORD PTR [ebx]
into
mov ebx,DWORD PTR [ebx]
mov DWORD PTR [ebx],ebx
lea ebx,[ebx]
add ebx,DWORD PTR [ebx]
sub ebx,DWORD PTR [ebx]
cmp ebx,DWORD PTR [ebx]
imul ebx,DWORD PTR [ebx]
into
mov esp,DWORD PTR [ebx]
mov DWORD PTR [ebx],esp
lea esp,[ebx]
add esp,DWORD PTR [ebx]
sub esp,DWORD PTR [ebx]
cmp esp,DWORD PTR [ebx]
imul esp,DWORD PTR [ebx]
into
mov ebp,DWORD PTR [ebx]
mov DWORD PTR [ebx],ebp
lea ebp,[ebx]
add ebp,DWORD PTR [ebx]
sub ebp,DWORD PTR [ebx]
cmp ebp,DWORD PTR [ebx]
imul ebp,DWORD PTR [ebx]
into
mov esi,DWORD PTR [ebx]
mov DWORD PTR [ebx],esi
lea esi,[ebx]
add esi,DWORD PTR [ebx]
sub esi,DWORD PTR [ebx]
cmp esi,DWORD PTR [ebx]
imul esi,DWORD PTR [ebx]
into
mov edi,DWORD PTR [ebx]
mov DWORD PTR [ebx],edi
lea edi,[ebx]
add edi,DWORD PTR [ebx]
sub edi,DWORD PTR [ebx]
cmp edi,DWORD PTR [ebx]
imul edi,DWORD PTR [ebx]
into
push DWORD PTR [ebx]
jmp DWORD PTR [ebx]
mov DWORD PTR [ebx],0x12345
fild DWORD PTR [ebx]
fwait
fld QWORD PTR [ebx]
fwait
fstp QWORD PTR [ebx]
fwait
mov eax,DWORD PTR [ebx+0x8]
mov DWORD PTR [ebx+0x8],eax
lea eax,[ebx+0x8]
add eax,DWORD PTR [ebx+0x8]
sub eax,DWORD PTR [ebx+0x8]
cmp eax,DWORD PTR [ebx+0x8]
imul eax,DWORD PTR [ebx+0x8]
into
mov ecx,DWORD PTR [ebx+0x8]
mov DWORD PTR [ebx+0x8],ecx
lea ecx,[ebx+0x8]
add ecx,DWORD PTR [ebx+0x8]
sub ecx,DWORD PTR [ebx+0x8]
cmp ecx,DWORD PTR [ebx+0x8]
imul ecx,DWORD PTR [ebx+0x8]
into
mov edx,DWORD PTR [ebx+0x8]
mov DWORD PTR [ebx+0x8],edx
lea edx,[ebx+0x8]
add edx,DWORD PTR [ebx+0x8]
sub edx,DWORD PTR [ebx+0x8]
cmp edx,DWORD PTR [ebx+0x8]
imul edx,DWORD PTR [ebx+0x8]
into
mov ebx,DWORD PTR [ebx+0x8]
mov DWORD PTR [ebx+0x8],ebx
lea ebx,[ebx+0x8]
add ebx,DWORD PTR [ebx+0x8]
sub ebx,DWORD PTR [ebx+0x8]
cmp ebx,DWORD PTR [ebx+0x8]
imul ebx,DWORD PTR [ebx+0x8]
into
mov esp,DWORD PTR [ebx+0x8]
mov DWORD PTR [ebx+0x8],esp
lea esp,[ebx+0x8]
add esp,DWORD PTR [ebx+0x8]
sub esp,DWORD PTR [ebx+0x8]
cmp esp,DWORD PTR [ebx+0x8]
imul esp,DWORD PTR [ebx+0x8]
into
mov ebp,DWORD PTR [ebx+0x8]
mov DWORD PTR [ebx+0x8],ebp
lea ebp,[ebx+0x8]
add ebp,DWORD PTR [ebx+0x8]
sub ebp,DWORD PTR [ebx+0x8]
cmp ebp,DWORD PTR [ebx+0x8]
imul ebp,DWORD PTR [ebx+0x8]
into
mov esi,DWORD PTR [ebx+0x8]
mov DWORD PTR [ebx+0x8],esi
lea esi,[ebx+0x8]
add esi,DWORD PTR [ebx+0x8]
sub esi,DWORD PTR [ebx+0x8]
cmp esi,DWORD PTR [ebx+0x8]
imul esi,DWORD PTR [ebx+0x8]
into
mov edi,DWORD PTR [ebx+0x8]
mov DWORD PTR [ebx+0x8],edi
lea edi,[ebx+0x8]
add edi,DWORD PTR [ebx+0x8]
sub edi,DWORD PTR [ebx+0x8]
cmp edi,DWORD PTR [ebx+0x8]
imul edi,DWORD PTR [ebx+0x8]
into
push DWORD PTR [ebx+0x8]
jmp DWORD PTR [ebx+0x8]
mov DWORD PTR [ebx+0x8],0x12345
fild DWORD PTR [ebx+0x8]
fwait
fld QWORD PTR [ebx+0x8]
fwait
fstp QWORD PTR [ebx+0x8]
fwait
mov eax,DWORD PTR [ebx-0xc8]
mov DWORD PTR [ebx-0xc8],eax
lea eax,[ebx-0xc8]
add eax,DWORD PTR [ebx-0xc8]
sub eax,DWORD PTR [ebx-0xc8]
cmp eax,DWORD PTR [ebx-0xc8]
imul eax,DWORD PTR [ebx-0xc8]
into
mov ecx,DWORD PTR [ebx-0xc8]
mov DWORD PTR [ebx-0xc8],ecx
lea ecx,[ebx-0xc8]
add ecx,DWORD PTR [ebx-0xc8]
sub ecx,DWORD PTR [ebx-0xc8]
cmp ecx,DWORD PTR [ebx-0xc8]
imul ecx,DWORD PTR [ebx-0xc8]
into
mov edx,DWORD PTR [ebx-0xc8]
mov DWORD PTR [ebx-0xc8],edx
lea edx,[ebx-0xc8]
add edx,DWORD PTR [ebx-0xc8]
sub edx,DWORD PTR [ebx-0xc8]
cmp edx,DWORD PTR [ebx-0xc8]
imul edx,DWORD PTR [ebx-0xc8]
into
mov ebx,DWORD PTR [ebx-0xc8]
mov DWORD PTR [ebx-0xc8],ebx
lea ebx,[ebx-0xc8]
add ebx,DWORD PTR [ebx-0xc8]
sub ebx,DWORD PTR [ebx-0xc8]
cmp ebx,DWORD PTR [ebx-0xc8]
imul ebx,DWORD PTR [ebx-0xc8]
into
mov esp,DWORD PTR [ebx-0xc8]
mov DWORD PTR [ebx-0xc8],esp
lea esp,[ebx-0xc8]
add esp,DWORD PTR [ebx-0xc8]
sub esp,DWORD PTR [ebx-0xc8]
cmp esp,DWORD PTR [ebx-0xc8]
imul esp,DWORD PTR [ebx-0xc8]
into
mov ebp,DWORD PTR [ebx-0xc8]
mov DWORD PTR [ebx-0xc8],ebp
lea ebp,[ebx-0xc8]
add ebp,DWORD PTR [ebx-0xc8]
sub ebp,DWORD PTR [ebx-0xc8]
cmp ebp,DWORD PTR [ebx-0xc8]
imul ebp,DWORD PTR [ebx-0xc8]
into
mov esi,DWORD PTR [ebx-0xc8]
mov DWORD PTR [ebx-0xc8],esi
lea esi,[ebx-0xc8]
add esi,DWORD PTR [ebx-0xc8]
sub esi,DWORD PTR [ebx-0xc8]
cmp esi,DWORD PTR [ebx-0xc8]
imul esi,DWORD PTR [ebx-0xc8]
into
mov edi,DWORD PTR [ebx-0xc8]
mov DWORD PTR [ebx-0xc8],edi
lea edi,[ebx-0xc8]
add edi,DWORD PTR [ebx-0xc8]
sub edi,DWORD PTR [ebx-0xc8]
cmp edi,DWORD PTR [ebx-0xc8]
imul edi,DWORD PTR [ebx-0xc8]
into
push DWORD PTR [ebx-0xc8]
jmp DWORD PTR [ebx-0xc8]
mov DWORD PTR [ebx-0xc8],0x12345
fild DWORD PTR [ebx-0xc8]
fwait
fld QWORD PTR [ebx-0xc8]
fwait
fstp QWORD PTR [ebx-0xc8]
fwait
mov eax,DWORD PTR [esp]
mov DWORD PTR [esp],eax
lea eax,[esp]
add eax,DWORD PTR [esp]
sub eax,DWORD PTR [esp]
cmp eax,DWORD PTR [esp]
imul eax,DWORD PTR [esp]
into
mov ecx,DWORD PTR [esp]
mov DWORD PTR [esp],ecx
lea ecx,[esp]
add ecx,DWORD PTR [esp]
sub ecx,DWORD PTR [esp]
cmp ecx,DWORD PTR [esp]
imul ecx,DWORD PTR [esp]
into
mov edx,DWORD PTR [esp]
mov DWORD PTR [esp],edx
lea edx,[esp]
add edx,DWORD PTR [esp]
sub edx,DWORD PTR [esp]
cmp edx,DWORD PTR [esp]
imul edx,DWORD PTR [esp]
into
mov ebx,DWORD PTR [esp]
mov DWORD PTR [esp],ebx
lea ebx,[esp]
add ebx,DWORD PTR [esp]
sub ebx,DWORD PTR [esp]
cmp ebx,DWORD PTR [esp]
imul ebx,DWORD PTR [esp]
into
mov esp,DWORD PTR [esp]
mov DWORD PTR [esp],esp
lea esp,[esp]
add esp,DWORD PTR [esp]
sub esp,DWORD PTR [esp]
cmp esp,DWORD PTR [esp]
imul esp,DWORD PTR [esp]
into
mov ebp,DWORD PTR [esp]
mov DWORD PTR [esp],ebp
lea ebp,[esp]
add ebp,DWORD PTR [esp]
sub ebp,DWORD PTR [esp]
cmp ebp,DWORD PTR [esp]
imul ebp,DWORD PTR [esp]
into
mov esi,DWORD PTR [esp]
mov DWORD PTR [esp],esi
lea esi,[esp]
add esi,DWORD PTR [esp]
sub esi,DWORD PTR [esp]
cmp esi,DWORD PTR [esp]
imul esi,DWORD PTR [esp]
into
mov edi,DWORD PTR [esp]
mov DWORD PTR [esp],edi
lea edi,[esp]
add edi,DWORD PTR [esp]
sub edi,DWORD PTR [esp]
cmp edi,DWORD PTR [esp]
imul edi,DWORD PTR [esp]
into
push DWORD PTR [esp]
jmp DWORD PTR [esp]
mov DWORD PTR [esp],0x12345
fild DWORD PTR [esp]
fwait
fld QWORD PTR [esp]
fwait
fstp QWORD PTR [esp]
fwait
mov eax,DWORD PTR [esp+0x8]
mov DWORD PTR [esp+0x8],eax
lea eax,[esp+0x8]
add eax,DWORD PTR [esp+0x8]
sub eax,DWORD PTR [esp+0x8]
cmp eax,DWORD PTR [esp+0x8]
imul eax,DWORD PTR [esp+0x8]
into
mov ecx,DWORD PTR [esp+0x8]
mov DWORD PTR [esp+0x8],ecx
lea ecx,[esp+0x8]
add ecx,DWORD PTR [esp+0x8]
sub ecx,DWORD PTR [esp+0x8]
cmp ecx,DWORD PTR [esp+0x8]
imul ecx,DWORD PTR [esp+0x8]
into
mov edx,DWORD PTR [esp+0x8]
mov DWORD PTR [esp+0x8],edx
lea edx,[esp+0x8]
add edx,DWORD PTR [esp+0x8]
sub edx,DWORD PTR [esp+0x8]
cmp edx,DWORD PTR [esp+0x8]
imul edx,DWORD PTR [esp+0x8]
into
mov ebx,DWORD PTR [esp+0x8]
mov DWORD PTR [esp+0x8],ebx
lea ebx,[esp+0x8]
add ebx,DWORD PTR [esp+0x8]
sub ebx,DWORD PTR [esp+0x8]
cmp ebx,DWORD PTR [esp+0x8]
imul ebx,DWORD PTR [esp+0x8]
into
mov esp,DWORD PTR [esp+0x8]
mov DWORD PTR [esp+0x8],esp
lea esp,[esp+0x8]
add esp,DWORD PTR [esp+0x8]
sub esp,DWORD PTR [esp+0x8]
cmp esp,DWORD PTR [esp+0x8]
imul esp,DWORD PTR [esp+0x8]
into
mov ebp,DWORD PTR [esp+0x8]
mov DWORD PTR [esp+0x8],ebp
lea ebp,[esp+0x8]
add ebp,DWORD PTR [esp+0x8]
sub ebp,DWORD PTR [esp+0x8]
cmp ebp,DWORD PTR [esp+0x8]
imul ebp,DWORD PTR [esp+0x8]
into
mov esi,DWORD PTR [esp+0x8]
mov DWORD PTR [esp+0x8],esi
lea esi,[esp+0x8]
add esi,DWORD PTR [esp+0x8]
sub esi,DWORD PTR [esp+0x8]
cmp esi,DWORD PTR [esp+0x8]
imul esi,DWORD PTR [esp+0x8]
into
mov edi,DWORD PTR [esp+0x8]
mov DWORD PTR [esp+0x8],edi
lea edi,[esp+0x8]
add edi,DWORD PTR [esp+0x8]
sub edi,DWORD PTR [esp+0x8]
cmp edi,DWORD PTR [esp+0x8]
imul edi,DWORD PTR [esp+0x8]
into
push DWORD PTR [esp+0x8]
jmp DWORD PTR [esp+0x8]
mov DWORD PTR [esp+0x8],0x12345
fild DWORD PTR [esp+0x8]
fwait
fld QWORD PTR [esp+0x8]
fwait
fstp QWORD PTR [esp+0x8]
fwait
mov eax,DWORD PTR [esp-0xc8]
mov DWORD PTR [esp-0xc8],eax
lea eax,[esp-0xc8]
add eax,DWORD PTR [esp-0xc8]
sub eax,DWORD PTR [esp-0xc8]
cmp eax,DWORD PTR [esp-0xc8]
imul eax,DWORD PTR [esp-0xc8]
into
mov ecx,DWORD PTR [esp-0xc8]
mov DWORD PTR [esp-0xc8],ecx
lea ecx,[esp-0xc8]
add ecx,DWORD PTR [esp-0xc8]
sub ecx,DWORD PTR [esp-0xc8]
cmp ecx,DWORD PTR [esp-0xc8]
imul ecx,DWORD PTR [esp-0xc8]
into
mov edx,DWORD PTR [esp-0xc8]
mov DWORD PTR [esp-0xc8],edx
lea edx,[esp-0xc8]
add edx,DWORD PTR [esp-0xc8]
sub edx,DWORD PTR [esp-0xc8]
cmp edx,DWORD PTR [esp-0xc8]
imul edx,DWORD PTR [esp-0xc8]
into
mov ebx,DWORD PTR [esp-0xc8]
mov DWORD PTR [esp-0xc8],ebx
lea ebx,[esp-0xc8]
add ebx,DWORD PTR [esp-0xc8]
sub ebx,DWORD PTR [esp-0xc8]
cmp ebx,DWORD PTR [esp-0xc8]
imul ebx,DWORD PTR [esp-0xc8]
into
mov esp,DWORD PTR [esp-0xc8]
mov DWORD PTR [esp-0xc8],esp
lea esp,[esp-0xc8]
add esp,DWORD PTR [esp-0xc8]
sub esp,DWORD PTR [esp-0xc8]
cmp esp,DWORD PTR [esp-0xc8]
imul esp,DWORD PTR [esp-0xc8]
into
mov ebp,DWORD PTR [esp-0xc8]
mov DWORD PTR [esp-0xc8],ebp
lea ebp,[esp-0xc8]
add ebp,DWORD PTR [esp-0xc8]
sub ebp,DWORD PTR [esp-0xc8]
cmp ebp,DWORD PTR [esp-0xc8]
imul ebp,DWORD PTR [esp-0xc8]
into
mov esi,DWORD PTR [esp-0xc8]
mov DWORD PTR [esp-0xc8],esi
lea esi,[esp-0xc8]
add esi,DWORD PTR [esp-0xc8]
sub esi,DWORD PTR [esp-0xc8]
cmp esi,DWORD PTR [esp-0xc8]
imul esi,DWORD PTR [esp-0xc8]
into
mov edi,DWORD PTR [esp-0xc8]
mov DWORD PTR [esp-0xc8],edi
lea edi,[esp-0xc8]
add edi,DWORD PTR [esp-0xc8]
sub edi,DWORD PTR [esp-0xc8]
cmp edi,DWORD PTR [esp-0xc8]
imul edi,DWORD PTR [esp-0xc8]
into
push DWORD PTR [esp-0xc8]
jmp DWORD PTR [esp-0xc8]
mov DWORD PTR [esp-0xc8],0x12345
fild DWORD PTR [esp-0xc8]
fwait
fld QWORD PTR [esp-0xc8]
fwait
fstp QWORD PTR [esp-0xc8]
fwait
mov eax,DWORD PTR [ebp+0x0]
mov DWORD PTR [ebp+0x0],eax
lea eax,[ebp+0x0]
add eax,DWORD PTR [ebp+0x0]
sub eax,DWORD PTR [ebp+0x0]
cmp eax,DWORD PTR [ebp+0x0]
imul eax,DWORD PTR [ebp+0x0]
into
mov ecx,DWORD PTR [ebp+0x0]
mov DWORD PTR [ebp+0x0],ecx
lea ecx,[ebp+0x0]
add ecx,DWORD PTR [ebp+0x0]
sub ecx,DWORD PTR [ebp+0x0]
cmp ecx,DWORD PTR [ebp+0x0]
imul ecx,DWORD PTR [ebp+0x0]
into
mov edx,DWORD PTR [ebp+0x0]
mov DWORD PTR [ebp+0x0],edx
lea edx,[ebp+0x0]
add edx,DWORD PTR [ebp+0x0]
sub edx,DWORD PTR [ebp+0x0]
cmp edx,DWORD PTR [ebp+0x0]
imul edx,DWORD PTR [ebp+0x0]
into
mov ebx,DWORD PTR [ebp+0x0]
mov DWORD PTR [ebp+0x0],ebx
lea ebx,[ebp+0x0]
add ebx,DWORD PTR [ebp+0x0]
sub ebx,DWORD PTR [ebp+0x0]
cmp ebx,DWORD PTR [ebp+0x0]
imul ebx,DWORD PTR [ebp+0x0]
into
mov esp,DWORD PTR [ebp+0x0]
mov DWORD PTR [ebp+0x0],esp
lea esp,[ebp+0x0]
add esp,DWORD PTR [ebp+0x0]
sub esp,DWORD PTR [ebp+0x0]
cmp esp,DWORD PTR [ebp+0x0]
imul esp,DWORD PTR [ebp+0x0]
into
mov ebp,DWORD PTR [ebp+0x0]
mov DWORD PTR [ebp+0x0],ebp
lea ebp,[ebp+0x0]
add ebp,DWORD PTR [ebp+0x0]
sub ebp,DWORD PTR [ebp+0x0]
cmp ebp,DWORD PTR [ebp+0x0]
imul ebp,DWORD PTR [ebp+0x0]
into
mov esi,DWORD PTR [ebp+0x0]
mov DWORD PTR [ebp+0x0],esi
lea esi,[ebp+0x0]
add esi,DWORD PTR [ebp+0x0]
sub esi,DWORD PTR [ebp+0x0]
cmp esi,DWORD PTR [ebp+0x0]
imul esi,DWORD PTR [ebp+0x0]
into
mov edi,DWORD PTR [ebp+0x0]
mov DWORD PTR [ebp+0x0],edi
lea edi,[ebp+0x0]
add edi,DWORD PTR [ebp+0x0]
sub edi,DWORD PTR [ebp+0x0]
cmp edi,DWORD PTR [ebp+0x0]
imul edi,DWORD PTR [ebp+0x0]
into
push DWORD PTR [ebp+0x0]
jmp DWORD PTR [ebp+0x0]
mov DWORD PTR [ebp+0x0],0x12345
fild DWORD PTR [ebp+0x0]
fwait
fld QWORD PTR [ebp+0x0]
fwait
fstp QWORD PTR [ebp+0x0]
fwait
mov eax,DWORD PTR [ebp+0x8]
mov DWORD PTR [ebp+0x8],eax
lea eax,[ebp+0x8]
add eax,DWORD PTR [ebp+0x8]
sub eax,DWORD PTR [ebp+0x8]
cmp eax,DWORD PTR [ebp+0x8]
imul eax,DWORD PTR [ebp+0x8]
into
mov ecx,DWORD PTR [ebp+0x8]
mov DWORD PTR [ebp+0x8],ecx
lea ecx,[ebp+0x8]
add ecx,DWORD PTR [ebp+0x8]
sub ecx,DWORD PTR [ebp+0x8]
cmp ecx,DWORD PTR [ebp+0x8]
imul ecx,DWORD PTR [ebp+0x8]
into
mov edx,DWORD PTR [ebp+0x8]
mov DWORD PTR [ebp+0x8],edx
lea edx,[ebp+0x8]
add edx,DWORD PTR [ebp+0x8]
sub edx,DWORD PTR [ebp+0x8]
cmp edx,DWORD PTR [ebp+0x8]
imul edx,DWORD PTR [ebp+0x8]
into
mov ebx,DWORD PTR [ebp+0x8]
mov DWORD PTR [ebp+0x8],ebx
lea ebx,[ebp+0x8]
add ebx,DWORD PTR [ebp+0x8]
sub ebx,DWORD PTR [ebp+0x8]
cmp ebx,DWORD PTR [ebp+0x8]
imul ebx,DWORD PTR [ebp+0x8]
into
mov esp,DWORD PTR [ebp+0x8]
mov DWORD PTR [ebp+0x8],esp
lea esp,[ebp+0x8]
add esp,DWORD PTR [ebp+0x8]
sub esp,DWORD PTR [ebp+0x8]
cmp esp,DWORD PTR [ebp+0x8]
imul esp,DWORD PTR [ebp+0x8]
into
mov ebp,DWORD PTR [ebp+0x8]
mov DWORD PTR [ebp+0x8],ebp
lea ebp,[ebp+0x8]
add ebp,DWORD PTR [ebp+0x8]
sub ebp,DWORD PTR [ebp+0x8]
cmp ebp,DWORD PTR [ebp+0x8]
imul ebp,DWORD PTR [ebp+0x8]
into
mov esi,DWORD PTR [ebp+0x8]
mov DWORD PTR [ebp+0x8],esi
lea esi,[ebp+0x8]
add esi,DWORD PTR [ebp+0x8]
sub esi,DWORD PTR [ebp+0x8]
cmp esi,DWORD PTR [ebp+0x8]
imul esi,DWORD PTR [ebp+0x8]
into
mov edi,DWORD PTR [ebp+0x8]
mov DWORD PTR [ebp+0x8],edi
lea edi,[ebp+0x8]
add edi,DWORD PTR [ebp+0x8]
sub edi,DWORD PTR [ebp+0x8]
cmp edi,DWORD PTR [ebp+0x8]
imul edi,DWORD PTR [ebp+0x8]
into
push DWORD PTR [ebp+0x8]
jmp DWORD PTR [ebp+0x8]
mov DWORD PTR [ebp+0x8],0x12345
fild DWORD PTR [ebp+0x8]
fwait
fld QWORD PTR [ebp+0x8]
fwait
fstp QWORD PTR [ebp+0x8]
fwait
mov eax,DWORD PTR [ebp-0xc8]
mov DWORD PTR [ebp-0xc8],eax
lea eax,[ebp-0xc8]
add eax,DWORD PTR [ebp-0xc8]
sub eax,DWORD PTR [ebp-0xc8]
cmp eax,DWORD PTR [ebp-0xc8]
imul eax,DWORD PTR [ebp-0xc8]
into
mov ecx,DWORD PTR [ebp-0xc8]
mov DWORD PTR [ebp-0xc8],ecx
lea ecx,[ebp-0xc8]
add ecx,DWORD PTR [ebp-0xc8]
sub ecx,DWORD PTR [ebp-0xc8]
cmp ecx,DWORD PTR [ebp-0xc8]
imul ecx,DWORD PTR [ebp-0xc8]
into
mov edx,DWORD PTR [ebp-0xc8]
mov DWORD PTR [ebp-0xc8],edx
lea edx,[ebp-0xc8]
add edx,DWORD PTR [ebp-0xc8]
sub edx,DWORD PTR [ebp-0xc8]
cmp edx,DWORD PTR [ebp-0xc8]
imul edx,DWORD PTR [ebp-0xc8]
into
mov ebx,DWORD PTR [ebp-0xc8]
mov DWORD PTR [ebp-0xc8],ebx
lea ebx,[ebp-0xc8]
add ebx,DWORD PTR [ebp-0xc8]
sub ebx,DWORD PTR [ebp-0xc8]
cmp ebx,DWORD PTR [ebp-0xc8]
imul ebx,DWORD PTR [ebp-0xc8]
into
mov esp,DWORD PTR [ebp-0xc8]
mov DWORD PTR [ebp-0xc8],esp
lea esp,[ebp-0xc8]
add esp,DWORD PTR [ebp-0xc8]
sub esp,DWORD PTR [ebp-0xc8]
cmp esp,DWORD PTR [ebp-0xc8]
imul esp,DWORD PTR [ebp-0xc8]
into
mov ebp,DWORD PTR [ebp-0xc8]
mov DWORD PTR [ebp-0xc8],ebp
lea ebp,[ebp-0xc8]
add ebp,DWORD PTR [ebp-0xc8]
sub ebp,DWORD PTR [ebp-0xc8]
cmp ebp,DWORD PTR [ebp-0xc8]
imul ebp,DWORD PTR [ebp-0xc8]
into
mov esi,DWORD PTR [ebp-0xc8]
mov DWORD PTR [ebp-0xc8],esi
lea esi,[ebp-0xc8]
add esi,DWORD PTR [ebp-0xc8]
sub esi,DWORD PTR [ebp-0xc8]
cmp esi,DWORD PTR [ebp-0xc8]
imul esi,DWORD PTR [ebp-0xc8]
into
mov edi,DWORD PTR [ebp-0xc8]
mov DWORD PTR [ebp-0xc8],edi
lea edi,[ebp-0xc8]
add edi,DWORD PTR [ebp-0xc8]
sub edi,DWORD PTR [ebp-0xc8]
cmp edi,DWORD PTR [ebp-0xc8]
imul edi,DWORD PTR [ebp-0xc8]
into
push DWORD PTR [ebp-0xc8]
jmp DWORD PTR [ebp-0xc8]
mov DWORD PTR [ebp-0xc8],0x12345
fild DWORD PTR [ebp-0xc8]
fwait
fld QWORD PTR [ebp-0xc8]
fwait
fstp QWORD PTR [ebp-0xc8]
fwait
mov eax,DWORD PTR [esi]
mov DWORD PTR [esi],eax
lea eax,[esi]
add eax,DWORD PTR [esi]
sub eax,DWORD PTR [esi]
cmp eax,DWORD PTR [esi]
imul eax,DWORD PTR [esi]
into
mov ecx,DWORD PTR [esi]
mov DWORD PTR [esi],ecx
lea ecx,[esi]
add ecx,DWORD PTR [esi]
sub ecx,DWORD PTR [esi]
cmp ecx,DWORD PTR [esi]
imul ecx,DWORD PTR [esi]
into
mov edx,DWORD PTR [esi]
mov DWORD PTR [esi],edx
lea edx,[esi]
add edx,DWORD PTR [esi]
sub edx,DWORD PTR [esi]
cmp edx,DWORD PTR [esi]
imul edx,DWORD PTR [esi]
into
mov ebx,DWORD PTR [esi]
mov DWORD PTR [esi],ebx
lea ebx,[esi]
add ebx,DWORD PTR [esi]
sub ebx,DWORD PTR [esi]
cmp ebx,DWORD PTR [esi]
imul ebx,DWORD PTR [esi]
into
mov esp,DWORD PTR [esi]
mov DWORD PTR [esi],esp
lea esp,[esi]
add esp,DWORD PTR [esi]
sub esp,DWORD PTR [esi]
cmp esp,DWORD PTR [esi]
imul esp,DWORD PTR [esi]
into
mov ebp,DWORD PTR [esi]
mov DWORD PTR [esi],ebp
lea ebp,[esi]
add ebp,DWORD PTR [esi]
sub ebp,DWORD PTR [esi]
cmp ebp,DWORD PTR [esi]
imul ebp,DWORD PTR [esi]
into
mov esi,DWORD PTR [esi]
mov DWORD PTR [esi],esi
lea esi,[esi]
add esi,DWORD PTR [esi]
sub esi,DWORD PTR [esi]
cmp esi,DWORD PTR [esi]
imul esi,DWORD PTR [esi]
into
mov edi,DWORD PTR [esi]
mov DWORD PTR [esi],edi
lea edi,[esi]
add edi,DWORD PTR [esi]
sub edi,DWORD PTR [esi]
cmp edi,DWORD PTR [esi]
imul edi,DWORD PTR [esi]
into
push DWORD PTR [esi]
jmp DWORD PTR [esi]
mov DWORD PTR [esi],0x12345
fild DWORD PTR [esi]
fwait
fld QWORD PTR [esi]
fwait
fstp QWORD PTR [esi]
fwait
mov eax,DWORD PTR [esi+0x8]
mov DWORD PTR [esi+0x8],eax
lea eax,[esi+0x8]
add eax,DWORD PTR [esi+0x8]
sub eax,DWORD PTR [esi+0x8]
cmp eax,DWORD PTR [esi+0x8]
imul eax,DWORD PTR [esi+0x8]
into
mov ecx,DWORD PTR [esi+0x8]
mov DWORD PTR [esi+0x8],ecx
lea ecx,[esi+0x8]
add ecx,DWORD PTR [esi+0x8]
sub ecx,DWORD PTR [esi+0x8]
cmp ecx,DWORD PTR [esi+0x8]
imul ecx,DWORD PTR [esi+0x8]
into
mov edx,DWORD PTR [esi+0x8]
mov DWORD PTR [esi+0x8],edx
lea edx,[esi+0x8]
add edx,DWORD PTR [esi+0x8]
sub edx,DWORD PTR [esi+0x8]
cmp edx,DWORD PTR [esi+0x8]
imul edx,DWORD PTR [esi+0x8]
into
mov ebx,DWORD PTR [esi+0x8]
mov DWORD PTR [esi+0x8],ebx
lea ebx,[esi+0x8]
add ebx,DWORD PTR [esi+0x8]
sub ebx,DWORD PTR [esi+0x8]
cmp ebx,DWORD PTR [esi+0x8]
imul ebx,DWORD PTR [esi+0x8]
into
mov esp,DWORD PTR [esi+0x8]
mov DWORD PTR [esi+0x8],esp
lea esp,[esi+0x8]
add esp,DWORD PTR [esi+0x8]
sub esp,DWORD PTR [esi+0x8]
cmp esp,DWORD PTR [esi+0x8]
imul esp,DWORD PTR [esi+0x8]
into
mov ebp,DWORD PTR [esi+0x8]
mov DWORD PTR [esi+0x8],ebp
lea ebp,[esi+0x8]
add ebp,DWORD PTR [esi+0x8]
sub ebp,DWORD PTR [esi+0x8]
cmp ebp,DWORD PTR [esi+0x8]
imul ebp,DWORD PTR [esi+0x8]
into
mov esi,DWORD PTR [esi+0x8]
mov DWORD PTR [esi+0x8],esi
lea esi,[esi+0x8]
add esi,DWORD PTR [esi+0x8]
sub esi,DWORD PTR [esi+0x8]
cmp esi,DWORD PTR [esi+0x8]
imul esi,DWORD PTR [esi+0x8]
into
mov edi,DWORD PTR [esi+0x8]
mov DWORD PTR [esi+0x8],edi
lea edi,[esi+0x8]
add edi,DWORD PTR [esi+0x8]
sub edi,DWORD PTR [esi+0x8]
cmp edi,DWORD PTR [esi+0x8]
imul edi,DWORD PTR [esi+0x8]
into
push DWORD PTR [esi+0x8]
jmp DWORD PTR [esi+0x8]
mov DWORD PTR [esi+0x8],0x12345
fild DWORD PTR [esi+0x8]
fwait
fld QWORD PTR [esi+0x8]
fwait
fstp QWORD PTR [esi+0x8]
fwait
mov eax,DWORD PTR [esi-0xc8]
mov DWORD PTR [esi-0xc8],eax
lea eax,[esi-0xc8]
add eax,DWORD PTR [esi-0xc8]
sub eax,DWORD PTR [esi-0xc8]
cmp eax,DWORD PTR [esi-0xc8]
imul eax,DWORD PTR [esi-0xc8]
into
mov ecx,DWORD PTR [esi-0xc8]
mov DWORD PTR [esi-0xc8],ecx
lea ecx,[esi-0xc8]
add ecx,DWORD PTR [esi-0xc8]
sub ecx,DWORD PTR [esi-0xc8]
cmp ecx,DWORD PTR [esi-0xc8]
imul ecx,DWORD PTR [esi-0xc8]
into
mov edx,DWORD PTR [esi-0xc8]
mov DWORD PTR [esi-0xc8],edx
lea edx,[esi-0xc8]
add edx,DWORD PTR [esi-0xc8]
sub edx,DWORD PTR [esi-0xc8]
cmp edx,DWORD PTR [esi-0xc8]
imul edx,DWORD PTR [esi-0xc8]
into
mov ebx,DWORD PTR [esi-0xc8]
mov DWORD PTR [esi-0xc8],ebx
lea ebx,[esi-0xc8]
add ebx,DWORD PTR [esi-0xc8]
sub ebx,DWORD PTR [esi-0xc8]
cmp ebx,DWORD PTR [esi-0xc8]
imul ebx,DWORD PTR [esi-0xc8]
into
mov esp,DWORD PTR [esi-0xc8]
mov DWORD PTR [esi-0xc8],esp
lea esp,[esi-0xc8]
add esp,DWORD PTR [esi-0xc8]
sub esp,DWORD PTR [esi-0xc8]
cmp esp,DWORD PTR [esi-0xc8]
imul esp,DWORD PTR [esi-0xc8]
into
mov ebp,DWORD PTR [esi-0xc8]
mov DWORD PTR [esi-0xc8],ebp
lea ebp,[esi-0xc8]
add ebp,DWORD PTR [esi-0xc8]
sub ebp,DWORD PTR [esi-0xc8]
cmp ebp,DWORD PTR [esi-0xc8]
imul ebp,DWORD PTR [esi-0xc8]
into
mov esi,DWORD PTR [esi-0xc8]
mov DWORD PTR [esi-0xc8],esi
lea esi,[esi-0xc8]
add esi,DWORD PTR [esi-0xc8]
sub esi,DWORD PTR [esi-0xc8]
cmp esi,DWORD PTR [esi-0xc8]
imul esi,DWORD PTR [esi-0xc8]
into
mov edi,DWORD PTR [esi-0xc8]
mov DWORD PTR [esi-0xc8],edi
lea edi,[esi-0xc8]
add edi,DWORD PTR [esi-0xc8]
sub edi,DWORD PTR [esi-0xc8]
cmp edi,DWORD PTR [esi-0xc8]
imul edi,DWORD PTR [esi-0xc8]
into
push DWORD PTR [esi-0xc8]
jmp DWORD PTR [esi-0xc8]
mov DWORD PTR [esi-0xc8],0x12345
fild DWORD PTR [esi-0xc8]
fwait
fld QWORD PTR [esi-0xc8]
fwait
fstp QWORD PTR [esi-0xc8]
fwait
mov eax,DWORD PTR [edi]
mov DWORD PTR [edi],eax
lea eax,[edi]
add eax,DWORD PTR [edi]
sub eax,DWORD PTR [edi]
cmp eax,DWORD PTR [edi]
imul eax,DWORD PTR [edi]
into
mov ecx,DWORD PTR [edi]
mov DWORD PTR [edi],ecx
lea ecx,[edi]
add ecx,DWORD PTR [edi]
sub ecx,DWORD PTR [edi]
cmp ecx,DWORD PTR [edi]
imul ecx,DWORD PTR [edi]
into
mov edx,DWORD PTR [edi]
mov DWORD PTR [edi],edx
lea edx,[edi]
add edx,DWORD PTR [edi]
sub edx,DWORD PTR [edi]
cmp edx,DWORD PTR [edi]
imul edx,DWORD PTR [edi]
into
mov ebx,DWORD PTR [edi]
mov DWORD PTR [edi],ebx
lea ebx,[edi]
add ebx,DWORD PTR [edi]
sub ebx,DWORD PTR [edi]
cmp ebx,DWORD PTR [edi]
imul ebx,DWORD PTR [edi]
into
mov esp,DWORD PTR [edi]
mov DWORD PTR [edi],esp
lea esp,[edi]
add esp,DWORD PTR [edi]
sub esp,DWORD PTR [edi]
cmp esp,DWORD PTR [edi]
imul esp,DWORD PTR [edi]
into
mov ebp,DWORD PTR [edi]
mov DWORD PTR [edi],ebp
lea ebp,[edi]
add ebp,DWORD PTR [edi]
sub ebp,DWORD PTR [edi]
cmp ebp,DWORD PTR [edi]
imul ebp,DWORD PTR [edi]
into
mov esi,DWORD PTR [edi]
mov DWORD PTR [edi],esi
lea esi,[edi]
add esi,DWORD PTR [edi]
sub esi,DWORD PTR [edi]
cmp esi,DWORD PTR [edi]
imul esi,DWORD PTR [edi]
into
mov edi,DWORD PTR [edi]
mov DWORD PTR [edi],edi
lea edi,[edi]
add edi,DWORD PTR [edi]
sub edi,DWORD PTR [edi]
cmp edi,DWORD PTR [edi]
imul edi,DWORD PTR [edi]
into
push DWORD PTR [edi]
jmp DWORD PTR [edi]
mov DWORD PTR [edi],0x12345
fild DWORD PTR [edi]
fwait
fld QWORD PTR [edi]
fwait
fstp QWORD PTR [edi]
fwait
mov eax,DWORD PTR [edi+0x8]
mov DWORD PTR [edi+0x8],eax
lea eax,[edi+0x8]
add eax,DWORD PTR [edi+0x8]
sub eax,DWORD PTR [edi+0x8]
cmp eax,DWORD PTR [edi+0x8]
imul eax,DWORD PTR [edi+0x8]
into
mov ecx,DWORD PTR [edi+0x8]
mov DWORD PTR [edi+0x8],ecx
lea ecx,[edi+0x8]
add ecx,DWORD PTR [edi+0x8]
sub ecx,DWORD PTR [edi+0x8]
cmp ecx,DWORD PTR [edi+0x8]
imul ecx,DWORD PTR [edi+0x8]
into
mov edx,DWORD PTR [edi+0x8]
mov DWORD PTR [edi+0x8],edx
lea edx,[edi+0x8]
add edx,DWORD PTR [edi+0x8]
sub edx,DWORD PTR [edi+0x8]
cmp edx,DWORD PTR [edi+0x8]
imul edx,DWORD PTR [edi+0x8]
into
mov ebx,DWORD PTR [edi+0x8]
mov DWORD PTR [edi+0x8],ebx
lea ebx,[edi+0x8]
add ebx,DWORD PTR [edi+0x8]
sub ebx,DWORD PTR [edi+0x8]
cmp ebx,DWORD PTR [edi+0x8]
imul ebx,DWORD PTR [edi+0x8]
into
mov esp,DWORD PTR [edi+0x8]
mov DWORD PTR [edi+0x8],esp
lea esp,[edi+0x8]
add esp,DWORD PTR [edi+0x8]
sub esp,DWORD PTR [edi+0x8]
cmp esp,DWORD PTR [edi+0x8]
imul esp,DWORD PTR [edi+0x8]
into
mov ebp,DWORD PTR [edi+0x8]
mov DWORD PTR [edi+0x8],ebp
lea ebp,[edi+0x8]
add ebp,DWORD PTR [edi+0x8]
sub ebp,DWORD PTR [edi+0x8]
cmp ebp,DWORD PTR [edi+0x8]
imul ebp,DWORD PTR [edi+0x8]
into
mov esi,DWORD PTR [edi+0x8]
mov DWORD PTR [edi+0x8],esi
lea esi,[edi+0x8]
add esi,DWORD PTR [edi+0x8]
sub esi,DWORD PTR [edi+0x8]
cmp esi,DWORD PTR [edi+0x8]
imul esi,DWORD PTR [edi+0x8]
into
mov edi,DWORD PTR [edi+0x8]
mov DWORD PTR [edi+0x8],edi
lea edi,[edi+0x8]
add edi,DWORD PTR [edi+0x8]
sub edi,DWORD PTR [edi+0x8]
cmp edi,DWORD PTR [edi+0x8]
imul edi,DWORD PTR [edi+0x8]
into
push DWORD PTR [edi+0x8]
jmp DWORD PTR [edi+0x8]
mov DWORD PTR [edi+0x8],0x12345
fild DWORD PTR [edi+0x8]
fwait
fld QWORD PTR [edi+0x8]
fwait
fstp QWORD PTR [edi+0x8]
fwait
mov eax,DWORD PTR [edi-0xc8]
mov DWORD PTR [edi-0xc8],eax
lea eax,[edi-0xc8]
add eax,DWORD PTR [edi-0xc8]
sub eax,DWORD PTR [edi-0xc8]
cmp eax,DWORD PTR [edi-0xc8]
imul eax,DWORD PTR [edi-0xc8]
into
mov ecx,DWORD PTR [edi-0xc8]
mov DWORD PTR [edi-0xc8],ecx
lea ecx,[edi-0xc8]
add ecx,DWORD PTR [edi-0xc8]
sub ecx,DWORD PTR [edi-0xc8]
cmp ecx,DWORD PTR [edi-0xc8]
imul ecx,DWORD PTR [edi-0xc8]
into
mov edx,DWORD PTR [edi-0xc8]
mov DWORD PTR [edi-0xc8],edx
lea edx,[edi-0xc8]
add edx,DWORD PTR [edi-0xc8]
sub edx,DWORD PTR [edi-0xc8]
cmp edx,DWORD PTR [edi-0xc8]
imul edx,DWORD PTR [edi-0xc8]
into
mov ebx,DWORD PTR [edi-0xc8]
mov DWORD PTR [edi-0xc8],ebx
lea ebx,[edi-0xc8]
add ebx,DWORD PTR [edi-0xc8]
sub ebx,DWORD PTR [edi-0xc8]
cmp ebx,DWORD PTR [edi-0xc8]
imul ebx,DWORD PTR [edi-0xc8]
into
mov esp,DWORD PTR [edi-0xc8]
mov DWORD PTR [edi-0xc8],esp
lea esp,[edi-0xc8]
add esp,DWORD PTR [edi-0xc8]
sub esp,DWORD PTR [edi-0xc8]
cmp esp,DWORD PTR [edi-0xc8]
imul esp,DWORD PTR [edi-0xc8]
into
mov ebp,DWORD PTR [edi-0xc8]
mov DWORD PTR [edi-0xc8],ebp
lea ebp,[edi-0xc8]
add ebp,DWORD PTR [edi-0xc8]
sub ebp,DWORD PTR [edi-0xc8]
cmp ebp,DWORD PTR [edi-0xc8]
imul ebp,DWORD PTR [edi-0xc8]
into
mov esi,DWORD PTR [edi-0xc8]
mov DWORD PTR [edi-0xc8],esi
lea esi,[edi-0xc8]
add esi,DWORD PTR [edi-0xc8]
sub esi,DWORD PTR [edi-0xc8]
cmp esi,DWORD PTR [edi-0xc8]
imul esi,DWORD PTR [edi-0xc8]
into
mov edi,DWORD PTR [edi-0xc8]
mov DWORD PTR [edi-0xc8],edi
lea edi,[edi-0xc8]
add edi,DWORD PTR [edi-0xc8]
sub edi,DWORD PTR [edi-0xc8]
cmp edi,DWORD PTR [edi-0xc8]
imul edi,DWORD PTR [edi-0xc8]
into
push DWORD PTR [edi-0xc8]
jmp DWORD PTR [edi-0xc8]
mov DWORD PTR [edi-0xc8],0x12345
fild DWORD PTR [edi-0xc8]
fwait
fld QWORD PTR [edi-0xc8]
fwait
fstp QWORD PTR [edi-0xc8]
fwait
mov eax,DWORD PTR [esp+ebx*8+0x4]
mov DWORD PTR [esp+ebx*8+0x4],eax
lea eax,[esp+ebx*8+0x4]
add eax,DWORD PTR [esp+ebx*8+0x4]
sub eax,DWORD PTR [esp+ebx*8+0x4]
cmp eax,DWORD PTR [esp+ebx*8+0x4]
imul eax,DWORD PTR [esp+ebx*8+0x4]
into
mov ecx,DWORD PTR [esp+ebx*8+0x4]
mov DWORD PTR [esp+ebx*8+0x4],ecx
lea ecx,[esp+ebx*8+0x4]
add ecx,DWORD PTR [esp+ebx*8+0x4]
sub ecx,DWORD PTR [esp+ebx*8+0x4]
cmp ecx,DWORD PTR [esp+ebx*8+0x4]
imul ecx,DWORD PTR [esp+ebx*8+0x4]
into
mov edx,DWORD PTR [esp+ebx*8+0x4]
mov DWORD PTR [esp+ebx*8+0x4],edx
lea edx,[esp+ebx*8+0x4]
add edx,DWORD PTR [esp+ebx*8+0x4]
sub edx,DWORD PTR [esp+ebx*8+0x4]
cmp edx,DWORD PTR [esp+ebx*8+0x4]
imul edx,DWORD PTR [esp+ebx*8+0x4]
into
mov ebx,DWORD PTR [esp+ebx*8+0x4]
mov DWORD PTR [esp+ebx*8+0x4],ebx
lea ebx,[esp+ebx*8+0x4]
add ebx,DWORD PTR [esp+ebx*8+0x4]
sub ebx,DWORD PTR [esp+ebx*8+0x4]
cmp ebx,DWORD PTR [esp+ebx*8+0x4]
imul ebx,DWORD PTR [esp+ebx*8+0x4]
into
mov esp,DWORD PTR [esp+ebx*8+0x4]
mov DWORD PTR [esp+ebx*8+0x4],esp
lea esp,[esp+ebx*8+0x4]
add esp,DWORD PTR [esp+ebx*8+0x4]
sub esp,DWORD PTR [esp+ebx*8+0x4]
cmp esp,DWORD PTR [esp+ebx*8+0x4]
imul esp,DWORD PTR [esp+ebx*8+0x4]
into
mov ebp,DWORD PTR [esp+ebx*8+0x4]
mov DWORD PTR [esp+ebx*8+0x4],ebp
lea ebp,[esp+ebx*8+0x4]
add ebp,DWORD PTR [esp+ebx*8+0x4]
sub ebp,DWORD PTR [esp+ebx*8+0x4]
cmp ebp,DWORD PTR [esp+ebx*8+0x4]
imul ebp,DWORD PTR [esp+ebx*8+0x4]
into
mov esi,DWORD PTR [esp+ebx*8+0x4]
mov DWORD PTR [esp+ebx*8+0x4],esi
lea esi,[esp+ebx*8+0x4]
add esi,DWORD PTR [esp+ebx*8+0x4]
sub esi,DWORD PTR [esp+ebx*8+0x4]
cmp esi,DWORD PTR [esp+ebx*8+0x4]
imul esi,DWORD PTR [esp+ebx*8+0x4]
into
mov edi,DWORD PTR [esp+ebx*8+0x4]
mov DWORD PTR [esp+ebx*8+0x4],edi
lea edi,[esp+ebx*8+0x4]
add edi,DWORD PTR [esp+ebx*8+0x4]
sub edi,DWORD PTR [esp+ebx*8+0x4]
cmp edi,DWORD PTR [esp+ebx*8+0x4]
imul edi,DWORD PTR [esp+ebx*8+0x4]
into
push DWORD PTR [esp+ebx*8+0x4]
jmp DWORD PTR [esp+ebx*8+0x4]
mov DWORD PTR [esp+ebx*8+0x4],0x12345
fild DWORD PTR [esp+ebx*8+0x4]
fwait
fld QWORD PTR [esp+ebx*8+0x4]
fwait
fstp QWORD PTR [esp+ebx*8+0x4]
fwait
lea eax,ds:0x40
add eax,DWORD PTR ds:0x40
sub eax,DWORD PTR ds:0x40
cmp eax,DWORD PTR ds:0x40
imul eax,DWORD PTR ds:0x40
into
mov ecx,DWORD PTR ds:0x40
mov DWORD PTR ds:0x40,ecx
lea ecx,ds:0x40
add ecx,DWORD PTR ds:0x40
sub ecx,DWORD PTR ds:0x40
cmp ecx,DWORD PTR ds:0x40
imul ecx,DWORD PTR ds:0x40
into
mov edx,DWORD PTR ds:0x40
mov DWORD PTR ds:0x40,edx
lea edx,ds:0x40
add edx,DWORD PTR ds:0x40
sub edx,DWORD PTR ds:0x40
cmp edx,DWORD PTR ds:0x40
imul edx,DWORD PTR ds:0x40
into
mov ebx,DWORD PTR ds:0x40
mov DWORD PTR ds:0x40,ebx
lea ebx,ds:0x40
add ebx,DWORD PTR ds:0x40
sub ebx,DWORD PTR ds:0x40
cmp ebx,DWORD PTR ds:0x40
imul ebx,DWORD PTR ds:0x40
into
mov esp,DWORD PTR ds:0x40
mov DWORD PTR ds:0x40,esp
lea esp,ds:0x40
add esp,DWORD PTR ds:0x40
sub esp,DWORD PTR ds:0x40
cmp esp,DWORD PTR ds:0x40
imul esp,DWORD PTR ds:0x40
into
mov ebp,DWORD PTR ds:0x40
mov DWORD PTR ds:0x40,ebp
lea ebp,ds:0x40
add ebp,DWORD PTR ds:0x40
sub ebp,DWORD PTR ds:0x40
cmp ebp,DWORD PTR ds:0x40
imul ebp,DWORD PTR ds:0x40
into
mov esi,DWORD PTR ds:0x40
mov DWORD PTR ds:0x40,esi
lea esi,ds:0x40
add esi,DWORD PTR ds:0x40
sub esi,DWORD PTR ds:0x40
cmp esi,DWORD PTR ds:0x40
imul esi,DWORD PTR ds:0x40
into
mov edi,DWORD PTR ds:0x40
mov DWORD PTR ds:0x40,edi
lea edi,ds:0x40
add edi,DWORD PTR ds:0x40
sub edi,DWORD PTR ds:0x40
cmp edi,DWORD PTR ds:0x40
imul edi,DWORD PTR ds:0x40
into
push DWORD PTR ds:0x40
jmp DWORD PTR ds:0x40
mov DWORD PTR ds:0x40,0x12345
fild DWORD PTR ds:0x40
fwait
fld QWORD PTR ds:0x40
fwait
fstp QWORD PTR ds:0x40
fwait
{disp32} mov eax,DWORD PTR [ecx+0x40]
{disp32} mov DWORD PTR [ecx+0x40],eax
{disp32} lea eax,[ecx+0x40]
{disp32} add eax,DWORD PTR [ecx+0x40]
{disp32} sub eax,DWORD PTR [ecx+0x40]
{disp32} cmp eax,DWORD PTR [ecx+0x40]
{disp32} imul eax,DWORD PTR [ecx+0x40]
into
{disp32} mov ecx,DWORD PTR [ecx+0x40]
{disp32} mov DWORD PTR [ecx+0x40],ecx
{disp32} lea ecx,[ecx+0x40]
{disp32} add ecx,DWORD PTR [ecx+0x40]
{disp32} sub ecx,DWORD PTR [ecx+0x40]
{disp32} cmp ecx,DWORD PTR [ecx+0x40]
{disp32} imul ecx,DWORD PTR [ecx+0x40]
into
{disp32} mov edx,DWORD PTR [ecx+0x40]
{disp32} mov DWORD PTR [ecx+0x40],edx
{disp32} lea edx,[ecx+0x40]
{disp32} add edx,DWORD PTR [ecx+0x40]
{disp32} sub edx,DWORD PTR [ecx+0x40]
{disp32} cmp edx,DWORD PTR [ecx+0x40]
{disp32} imul edx,DWORD PTR [ecx+0x40]
into
{disp32} mov ebx,DWORD PTR [ecx+0x40]
{disp32} mov DWORD PTR [ecx+0x40],ebx
{disp32} lea ebx,[ecx+0x40]
{disp32} add ebx,DWORD PTR [ecx+0x40]
{disp32} sub ebx,DWORD PTR [ecx+0x40]
{disp32} cmp ebx,DWORD PTR [ecx+0x40]
{disp32} imul ebx,DWORD PTR [ecx+0x40]
into
{disp32} mov esp,DWORD PTR [ecx+0x40]
{disp32} mov DWORD PTR [ecx+0x40],esp
{disp32} lea esp,[ecx+0x40]
{disp32} add esp,DWORD PTR [ecx+0x40]
{disp32} sub esp,DWORD PTR [ecx+0x40]
{disp32} cmp esp,DWORD PTR [ecx+0x40]
{disp32} imul esp,DWORD PTR [ecx+0x40]
into
{disp32} mov ebp,DWORD PTR [ecx+0x40]
{disp32} mov DWORD PTR [ecx+0x40],ebp
{disp32} lea ebp,[ecx+0x40]
{disp32} add ebp,DWORD PTR [ecx+0x40]
{disp32} sub ebp,DWORD PTR [ecx+0x40]
{disp32} cmp ebp,DWORD PTR [ecx+0x40]
{disp32} imul ebp,DWORD PTR [ecx+0x40]
into
{disp32} mov esi,DWORD PTR [ecx+0x40]
{disp32} mov DWORD PTR [ecx+0x40],esi
{disp32} lea esi,[ecx+0x40]
{disp32} add esi,DWORD PTR [ecx+0x40]
{disp32} sub esi,DWORD PTR [ecx+0x40]
{disp32} cmp esi,DWORD PTR [ecx+0x40]
{disp32} imul esi,DWORD PTR [ecx+0x40]
into
{disp32} mov edi,DWORD PTR [ecx+0x40]
{disp32} mov DWORD PTR [ecx+0x40],edi
{disp32} lea edi,[ecx+0x40]
{disp32} add edi,DWORD PTR [ecx+0x40]
{disp32} sub edi,DWORD PTR [ecx+0x40]
{disp32} cmp edi,DWORD PTR [ecx+0x40]
{disp32} imul edi,DWORD PTR [ecx+0x40]
into
{disp32} push DWORD PTR [ecx+0x40]
{disp32} jmp DWORD PTR [ecx+0x40]
{disp32} mov DWORD PTR [ecx+0x40],0x12345
{disp32} fild DWORD PTR [ecx+0x40]
fwait
{disp32} fld QWORD PTR [ecx+0x40]
fwait
{disp32} fstp QWORD PTR [ecx+0x40]
fwait
mov eax,DWORD PTR [eax*4+0x40]
mov DWORD PTR [eax*4+0x40],eax
lea eax,[eax*4+0x40]
add eax,DWORD PTR [eax*4+0x40]
sub eax,DWORD PTR [eax*4+0x40]
cmp eax,DWORD PTR [eax*4+0x40]
imul eax,DWORD PTR [eax*4+0x40]
into
mov ecx,DWORD PTR [eax*4+0x40]
mov DWORD PTR [eax*4+0x40],ecx
lea ecx,[eax*4+0x40]
add ecx,DWORD PTR [eax*4+0x40]
sub ecx,DWORD PTR [eax*4+0x40]
cmp ecx,DWORD PTR [eax*4+0x40]
imul ecx,DWORD PTR [eax*4+0x40]
into
mov edx,DWORD PTR [eax*4+0x40]
mov DWORD PTR [eax*4+0x40],edx
lea edx,[eax*4+0x40]
add edx,DWORD PTR [eax*4+0x40]
sub edx,DWORD PTR [eax*4+0x40]
cmp edx,DWORD PTR [eax*4+0x40]
imul edx,DWORD PTR [eax*4+0x40]
into
mov ebx,DWORD PTR [eax*4+0x40]
mov DWORD PTR [eax*4+0x40],ebx
lea ebx,[eax*4+0x40]
add ebx,DWORD PTR [eax*4+0x40]
sub ebx,DWORD PTR [eax*4+0x40]
cmp ebx,DWORD PTR [eax*4+0x40]
imul ebx,DWORD PTR [eax*4+0x40]
into
mov esp,DWORD PTR [eax*4+0x40]
mov DWORD PTR [eax*4+0x40],esp
lea esp,[eax*4+0x40]
add esp,DWORD PTR [eax*4+0x40]
sub esp,DWORD PTR [eax*4+0x40]
cmp esp,DWORD PTR [eax*4+0x40]
imul esp,DWORD PTR [eax*4+0x40]
into
mov ebp,DWORD PTR [eax*4+0x40]
mov DWORD PTR [eax*4+0x40],ebp
lea ebp,[eax*4+0x40]
add ebp,DWORD PTR [eax*4+0x40]
sub ebp,DWORD PTR [eax*4+0x40]
cmp ebp,DWORD PTR [eax*4+0x40]
imul ebp,DWORD PTR [eax*4+0x40]
into
mov esi,DWORD PTR [eax*4+0x40]
mov DWORD PTR [eax*4+0x40],esi
lea esi,[eax*4+0x40]
add esi,DWORD PTR [eax*4+0x40]
sub esi,DWORD PTR [eax*4+0x40]
cmp esi,DWORD PTR [eax*4+0x40]
imul esi,DWORD PTR [eax*4+0x40]
into
mov edi,DWORD PTR [eax*4+0x40]
mov DWORD PTR [eax*4+0x40],edi
lea edi,[eax*4+0x40]
add edi,DWORD PTR [eax*4+0x40]
sub edi,DWORD PTR [eax*4+0x40]
cmp edi,DWORD PTR [eax*4+0x40]
imul edi,DWORD PTR [eax*4+0x40]
into
push DWORD PTR [eax*4+0x40]
jmp DWORD PTR [eax*4+0x40]
mov DWORD PTR [eax*4+0x40],0x12345
fild DWORD PTR [eax*4+0x40]
fwait
fld QWORD PTR [eax*4+0x40]
fwait
fstp QWORD PTR [eax*4+0x40]
fwait
lea eax,ds:0x0
add eax,DWORD PTR ds:0x0
sub eax,DWORD PTR ds:0x0
cmp eax,DWORD PTR ds:0x0
imul eax,DWORD PTR ds:0x0
into
mov ecx,DWORD PTR ds:0x0
mov DWORD PTR ds:0x0,ecx
lea ecx,ds:0x0
add ecx,DWORD PTR ds:0x0
sub ecx,DWORD PTR ds:0x0
cmp ecx,DWORD PTR ds:0x0
imul ecx,DWORD PTR ds:0x0
into
mov edx,DWORD PTR ds:0x0
mov DWORD PTR ds:0x0,edx
lea edx,ds:0x0
add edx,DWORD PTR ds:0x0
sub edx,DWORD PTR ds:0x0
cmp edx,DWORD PTR ds:0x0
imul edx,DWORD PTR ds:0x0
into
mov ebx,DWORD PTR ds:0x0
mov DWORD PTR ds:0x0,ebx
lea ebx,ds:0x0
add ebx,DWORD PTR ds:0x0
sub ebx,DWORD PTR ds:0x0
cmp ebx,DWORD PTR ds:0x0
imul ebx,DWORD PTR ds:0x0
into
mov esp,DWORD PTR ds:0x0
mov DWORD PTR ds:0x0,esp
lea esp,ds:0x0
add esp,DWORD PTR ds:0x0
sub esp,DWORD PTR ds:0x0
cmp esp,DWORD PTR ds:0x0
imul esp,DWORD PTR ds:0x0
into
mov ebp,DWORD PTR ds:0x0
mov DWORD PTR ds:0x0,ebp
lea ebp,ds:0x0
add ebp,DWORD PTR ds:0x0
sub ebp,DWORD PTR ds:0x0
cmp ebp,DWORD PTR ds:0x0
imul ebp,DWORD PTR ds:0x0
into
mov esi,DWORD PTR ds:0x0
mov DWORD PTR ds:0x0,esi
lea esi,ds:0x0
add esi,DWORD PTR ds:0x0
sub esi,DWORD PTR ds:0x0
cmp esi,DWORD PTR ds:0x0
imul esi,DWORD PTR ds:0x0
into
mov edi,DWORD PTR ds:0x0
mov DWORD PTR ds:0x0,edi
lea edi,ds:0x0
add edi,DWORD PTR ds:0x0
sub edi,DWORD PTR ds:0x0
cmp edi,DWORD PTR ds:0x0
imul edi,DWORD PTR ds:0x0
into
push DWORD PTR ds:0x0
jmp DWORD PTR ds:0x0
mov DWORD PTR ds:0x0,0x12345
fild DWORD PTR ds:0x0
fwait
fld QWORD PTR ds:0x0
fwait
fstp QWORD PTR ds:0x0
fwait
{disp32} mov eax,DWORD PTR [ecx+0x0]
{disp32} mov DWORD PTR [ecx+0x0],eax
{disp32} lea eax,[ecx+0x0]
{disp32} add eax,DWORD PTR [ecx+0x0]
{disp32} sub eax,DWORD PTR [ecx+0x0]
{disp32} cmp eax,DWORD PTR [ecx+0x0]
{disp32} imul eax,DWORD PTR [ecx+0x0]
into
{disp32} mov ecx,DWORD PTR [ecx+0x0]
{disp32} mov DWORD PTR [ecx+0x0],ecx
{disp32} lea ecx,[ecx+0x0]
{disp32} add ecx,DWORD PTR [ecx+0x0]
{disp32} sub ecx,DWORD PTR [ecx+0x0]
{disp32} cmp ecx,DWORD PTR [ecx+0x0]
{disp32} imul ecx,DWORD PTR [ecx+0x0]
into
{disp32} mov edx,DWORD PTR [ecx+0x0]
{disp32} mov DWORD PTR [ecx+0x0],edx
{disp32} lea edx,[ecx+0x0]
{disp32} add edx,DWORD PTR [ecx+0x0]
{disp32} sub edx,DWORD PTR [ecx+0x0]
{disp32} cmp edx,DWORD PTR [ecx+0x0]
{disp32} imul edx,DWORD PTR [ecx+0x0]
into
{disp32} mov ebx,DWORD PTR [ecx+0x0]
{disp32} mov DWORD PTR [ecx+0x0],ebx
{disp32} lea ebx,[ecx+0x0]
{disp32} add ebx,DWORD PTR [ecx+0x0]
{disp32} sub ebx,DWORD PTR [ecx+0x0]
{disp32} cmp ebx,DWORD PTR [ecx+0x0]
{disp32} imul ebx,DWORD PTR [ecx+0x0]
into
{disp32} mov esp,DWORD PTR [ecx+0x0]
{disp32} mov DWORD PTR [ecx+0x0],esp
{disp32} lea esp,[ecx+0x0]
{disp32} add esp,DWORD PTR [ecx+0x0]
{disp32} sub esp,DWORD PTR [ecx+0x0]
{disp32} cmp esp,DWORD PTR [ecx+0x0]
{disp32} imul esp,DWORD PTR [ecx+0x0]
into
{disp32} mov ebp,DWORD PTR [ecx+0x0]
{disp32} mov DWORD PTR [ecx+0x0],ebp
{disp32} lea ebp,[ecx+0x0]
{disp32} add ebp,DWORD PTR [ecx+0x0]
{disp32} sub ebp,DWORD PTR [ecx+0x0]
{disp32} cmp ebp,DWORD PTR [ecx+0x0]
{disp32} imul ebp,DWORD PTR [ecx+0x0]
into
{disp32} mov esi,DWORD PTR [ecx+0x0]
{disp32} mov DWORD PTR [ecx+0x0],esi
{disp32} lea esi,[ecx+0x0]
{disp32} add esi,DWORD PTR [ecx+0x0]
{disp32} sub esi,DWORD PTR [ecx+0x0]
{disp32} cmp esi,DWORD PTR [ecx+0x0]
{disp32} imul esi,DWORD PTR [ecx+0x0]
into
{disp32} mov edi,DWORD PTR [ecx+0x0]
{disp32} mov DWORD PTR [ecx+0x0],edi
{disp32} lea edi,[ecx+0x0]
{disp32} add edi,DWORD PTR [ecx+0x0]
{disp32} sub edi,DWORD PTR [ecx+0x0]
{disp32} cmp edi,DWORD PTR [ecx+0x0]
{disp32} imul edi,DWORD PTR [ecx+0x0]
into
{disp32} push DWORD PTR [ecx+0x0]
{disp32} jmp DWORD PTR [ecx+0x0]
{disp32} mov DWORD PTR [ecx+0x0],0x12345
{disp32} fild DWORD PTR [ecx+0x0]
fwait
{disp32} fld QWORD PTR [ecx+0x0]
fwait
{disp32} fstp QWORD PTR [ecx+0x0]
fwait
mov eax,DWORD PTR [eax*4+0x0]
mov DWORD PTR [eax*4+0x0],eax
lea eax,[eax*4+0x0]
add eax,DWORD PTR [eax*4+0x0]
sub eax,DWORD PTR [eax*4+0x0]
cmp eax,DWORD PTR [eax*4+0x0]
imul eax,DWORD PTR [eax*4+0x0]
into
mov ecx,DWORD PTR [eax*4+0x0]
mov DWORD PTR [eax*4+0x0],ecx
lea ecx,[eax*4+0x0]
add ecx,DWORD PTR [eax*4+0x0]
sub ecx,DWORD PTR [eax*4+0x0]
cmp ecx,DWORD PTR [eax*4+0x0]
imul ecx,DWORD PTR [eax*4+0x0]
into
mov edx,DWORD PTR [eax*4+0x0]
mov DWORD PTR [eax*4+0x0],edx
lea edx,[eax*4+0x0]
add edx,DWORD PTR [eax*4+0x0]
sub edx,DWORD PTR [eax*4+0x0]
cmp edx,DWORD PTR [eax*4+0x0]
imul edx,DWORD PTR [eax*4+0x0]
into
mov ebx,DWORD PTR [eax*4+0x0]
mov DWORD PTR [eax*4+0x0],ebx
lea ebx,[eax*4+0x0]
add ebx,DWORD PTR [eax*4+0x0]
sub ebx,DWORD PTR [eax*4+0x0]
cmp ebx,DWORD PTR [eax*4+0x0]
imul ebx,DWORD PTR [eax*4+0x0]
into
mov esp,DWORD PTR [eax*4+0x0]
mov DWORD PTR [eax*4+0x0],esp
lea esp,[eax*4+0x0]
add esp,DWORD PTR [eax*4+0x0]
sub esp,DWORD PTR [eax*4+0x0]
cmp esp,DWORD PTR [eax*4+0x0]
imul esp,DWORD PTR [eax*4+0x0]
into
mov ebp,DWORD PTR [eax*4+0x0]
mov DWORD PTR [eax*4+0x0],ebp
lea ebp,[eax*4+0x0]
add ebp,DWORD PTR [eax*4+0x0]
sub ebp,DWORD PTR [eax*4+0x0]
cmp ebp,DWORD PTR [eax*4+0x0]
imul ebp,DWORD PTR [eax*4+0x0]
into
mov esi,DWORD PTR [eax*4+0x0]
mov DWORD PTR [eax*4+0x0],esi
lea esi,[eax*4+0x0]
add esi,DWORD PTR [eax*4+0x0]
sub esi,DWORD PTR [eax*4+0x0]
cmp esi,DWORD PTR [eax*4+0x0]
imul esi,DWORD PTR [eax*4+0x0]
into
mov edi,DWORD PTR [eax*4+0x0]
mov DWORD PTR [eax*4+0x0],edi
lea edi,[eax*4+0x0]
add edi,DWORD PTR [eax*4+0x0]
sub edi,DWORD PTR [eax*4+0x0]
cmp edi,DWORD PTR [eax*4+0x0]
imul edi,DWORD PTR [eax*4+0x0]
into
push DWORD PTR [eax*4+0x0]
jmp DWORD PTR [eax*4+0x0]
mov DWORD PTR [eax*4+0x0],0x12345
fild DWORD PTR [eax*4+0x0]
fwait
fld QWORD PTR [eax*4+0x0]
fwait
fstp QWORD PTR [eax*4+0x0]
fwait
mov edx,DWORD PTR [eax]
mov DWORD PTR [eax],edx
lea edx,[eax]
add edx,DWORD PTR [eax]
sub edx,DWORD PTR [eax]
cmp edx,DWORD PTR [eax]
imul edx,DWORD PTR [eax]
into
push DWORD PTR [eax]
jmp DWORD PTR [eax]
mov DWORD PTR [eax],0x12345
fild DWORD PTR [eax]
fwait
fld QWORD PTR [eax]
fwait
fstp QWORD PTR [eax]
fwait
mov edx,DWORD PTR [eax+0x8]
mov DWORD PTR [eax+0x8],edx
lea edx,[eax+0x8]
add edx,DWORD PTR [eax+0x8]
sub edx,DWORD PTR [eax+0x8]
cmp edx,DWORD PTR [eax+0x8]
imul edx,DWORD PTR [eax+0x8]
into
push DWORD PTR [eax+0x8]
jmp DWORD PTR [eax+0x8]
mov DWORD PTR [eax+0x8],0x12345
fild DWORD PTR [eax+0x8]
fwait
fld QWORD PTR [eax+0x8]
fwait
fstp QWORD PTR [eax+0x8]
fwait
mov edx,DWORD PTR [eax-0x80]
mov DWORD PTR [eax-0x80],edx
lea edx,[eax-0x80]
add edx,DWORD PTR [eax-0x80]
sub edx,DWORD PTR [eax-0x80]
cmp edx,DWORD PTR [eax-0x80]
imul edx,DWORD PTR [eax-0x80]
into
push DWORD PTR [eax-0x80]
jmp DWORD PTR [eax-0x80]
mov DWORD PTR [eax-0x80],0x12345
fild DWORD PTR [eax-0x80]
fwait
fld QWORD PTR [eax-0x80]
fwait
fstp QWORD PTR [eax-0x80]
fwait
mov edx,DWORD PTR [eax+0x7f]
mov DWORD PTR [eax+0x7f],edx
lea edx,[eax+0x7f]
add edx,DWORD PTR [eax+0x7f]
sub edx,DWORD PTR [eax+0x7f]
cmp edx,DWORD PTR [eax+0x7f]
imul edx,DWORD PTR [eax+0x7f]
into
push DWORD PTR [eax+0x7f]
jmp DWORD PTR [eax+0x7f]
mov DWORD PTR [eax+0x7f],0x12345
fild DWORD PTR [eax+0x7f]
fwait
fld QWORD PTR [eax+0x7f]
fwait
fstp QWORD PTR [eax+0x7f]
fwait
mov edx,DWORD PTR [eax-0x81]
mov DWORD PTR [eax-0x81],edx
lea edx,[eax-0x81]
add edx,DWORD PTR [eax-0x81]
sub edx,DWORD PTR [eax-0x81]
cmp edx,DWORD PTR [eax-0x81]
imul edx,DWORD PTR [eax-0x81]
into
push DWORD PTR [eax-0x81]
jmp DWORD PTR [eax-0x81]
mov DWORD PTR [eax-0x81],0x12345
fild DWORD PTR [eax-0x81]
fwait
fld QWORD PTR [eax-0x81]
fwait
fstp QWORD PTR [eax-0x81]
fwait
mov edx,DWORD PTR [eax+0x3e8]
mov DWORD PTR [eax+0x3e8],edx
lea edx,[eax+0x3e8]
add edx,DWORD PTR [eax+0x3e8]
sub edx,DWORD PTR [eax+0x3e8]
cmp edx,DWORD PTR [eax+0x3e8]
imul edx,DWORD PTR [eax+0x3e8]
into
push DWORD PTR [eax+0x3e8]
jmp DWORD PTR [eax+0x3e8]
mov DWORD PTR [eax+0x3e8],0x12345
fild DWORD PTR [eax+0x3e8]
fwait
fld QWORD PTR [eax+0x3e8]
fwait
fstp QWORD PTR [eax+0x3e8]
fwait
mov edx,DWORD PTR [ecx]
mov DWORD PTR [ecx],edx
lea edx,[ecx]
add edx,DWORD PTR [ecx]
sub edx,DWORD PTR [ecx]
cmp edx,DWORD PTR [ecx]
imul edx,DWORD PTR [ecx]
into
push DWORD PTR [ecx]
jmp DWORD PTR [ecx]
mov DWORD PTR [ecx],0x12345
fild DWORD PTR [ecx]
fwait
fld QWORD PTR [ecx]
fwait
fstp QWORD PTR [ecx]
fwait
mov edx,DWORD PTR [ecx+0x8]
mov DWORD PTR [ecx+0x8],edx
lea edx,[ecx+0x8]
add edx,DWORD PTR [ecx+0x8]
sub edx,DWORD PTR [ecx+0x8]
cmp edx,DWORD PTR [ecx+0x8]
imul edx,DWORD PTR [ecx+0x8]
into
push DWORD PTR [ecx+0x8]
jmp DWORD PTR [ecx+0x8]
mov DWORD PTR [ecx+0x8],0x12345
fild DWORD PTR [ecx+0x8]
fwait
fld QWORD PTR [ecx+0x8]
fwait
fstp QWORD PTR [ecx+0x8]
fwait
mov edx,DWORD PTR [ecx-0x80]
mov DWORD PTR [ecx-0x80],edx
lea edx,[ecx-0x80]
add edx,DWORD PTR [ecx-0x80]
sub edx,DWORD PTR [ecx-0x80]
cmp edx,DWORD PTR [ecx-0x80]
imul edx,DWORD PTR [ecx-0x80]
into
push DWORD PTR [ecx-0x80]
jmp DWORD PTR [ecx-0x80]
mov DWORD PTR [ecx-0x80],0x12345
fild DWORD PTR [ecx-0x80]
fwait
fld QWORD PTR [ecx-0x80]
fwait
fstp QWORD PTR [ecx-0x80]
fwait
mov edx,DWORD PTR [ecx+0x7f]
mov DWORD PTR [ecx+0x7f],edx
lea edx,[ecx+0x7f]
add edx,DWORD PTR [ecx+0x7f]
sub edx,DWORD PTR [ecx+0x7f]
cmp edx,DWORD PTR [ecx+0x7f]
imul edx,DWORD PTR [ecx+0x7f]
into
push DWORD PTR [ecx+0x7f]
jmp DWORD PTR [ecx+0x7f]
mov DWORD PTR [ecx+0x7f],0x12345
fild DWORD PTR [ecx+0x7f]
fwait
fld QWORD PTR [ecx+0x7f]
fwait
fstp QWORD PTR [ecx+0x7f]
fwait
mov edx,DWORD PTR [ecx-0x81]
mov DWORD PTR [ecx-0x81],edx
lea edx,[ecx-0x81]
add edx,DWORD PTR [ecx-0x81]
sub edx,DWORD PTR [ecx-0x81]
cmp edx,DWORD PTR [ecx-0x81]
imul edx,DWORD PTR [ecx-0x81]
into
push DWORD PTR [ecx-0x81]
jmp DWORD PTR [ecx-0x81]
mov DWORD PTR [ecx-0x81],0x12345
fild DWORD PTR [ecx-0x81]
fwait
fld QWORD PTR [ecx-0x81]
fwait
fstp QWORD PTR [ecx-0x81]
fwait
mov edx,DWORD PTR [ecx+0x3e8]
mov DWORD PTR [ecx+0x3e8],edx
lea edx,[ecx+0x3e8]
add edx,DWORD PTR [ecx+0x3e8]
sub edx,DWORD PTR [ecx+0x3e8]
cmp edx,DWORD PTR [ecx+0x3e8]
imul edx,DWORD PTR [ecx+0x3e8]
into
push DWORD PTR [ecx+0x3e8]
jmp DWORD PTR [ecx+0x3e8]
mov DWORD PTR [ecx+0x3e8],0x12345
fild DWORD PTR [ecx+0x3e8]
fwait
fld QWORD PTR [ecx+0x3e8]
fwait
fstp QWORD PTR [ecx+0x3e8]
fwait
mov edx,DWORD PTR [edx]
mov DWORD PTR [edx],edx
lea edx,[edx]
add edx,DWORD PTR [edx]
sub edx,DWORD PTR [edx]
cmp edx,DWORD PTR [edx]
imul edx,DWORD PTR [edx]
into
push DWORD PTR [edx]
jmp DWORD PTR [edx]
mov DWORD PTR [edx],0x12345
fild DWORD PTR [edx]
fwait
fld QWORD PTR [edx]
fwait
fstp QWORD PTR [edx]
fwait
mov edx,DWORD PTR [edx+0x8]
mov DWORD PTR [edx+0x8],edx
lea edx,[edx+0x8]
add edx,DWORD PTR [edx+0x8]
sub edx,DWORD PTR [edx+0x8]
cmp edx,DWORD PTR [edx+0x8]
imul edx,DWORD PTR [edx+0x8]
into
push DWORD PTR [edx+0x8]
jmp DWORD PTR [edx+0x8]
mov DWORD PTR [edx+0x8],0x12345
fild DWORD PTR [edx+0x8]
fwait
fld QWORD PTR [edx+0x8]
fwait
fstp QWORD PTR [edx+0x8]
fwait
mov edx,DWORD PTR [edx-0x80]
mov DWORD PTR [edx-0x80],edx
lea edx,[edx-0x80]
add edx,DWORD PTR [edx-0x80]
sub edx,DWORD PTR [edx-0x80]
cmp edx,DWORD PTR [edx-0x80]
imul edx,DWORD PTR [edx-0x80]
into
push DWORD PTR [edx-0x80]
jmp DWORD PTR [edx-0x80]
mov DWORD PTR [edx-0x80],0x12345
fild DWORD PTR [edx-0x80]
fwait
fld QWORD PTR [edx-0x80]
fwait
fstp QWORD PTR [edx-0x80]
fwait
mov edx,DWORD PTR [edx+0x7f]
mov DWORD PTR [edx+0x7f],edx
lea edx,[edx+0x7f]
add edx,DWORD PTR [edx+0x7f]
sub edx,DWORD PTR [edx+0x7f]
cmp edx,DWORD PTR [edx+0x7f]
imul edx,DWORD PTR [edx+0x7f]
into
push DWORD PTR [edx+0x7f]
jmp DWORD PTR [edx+0x7f]
mov DWORD PTR [edx+0x7f],0x12345
fild DWORD PTR [edx+0x7f]
fwait
fld QWORD PTR [edx+0x7f]
fwait
fstp QWORD PTR [edx+0x7f]
fwait
mov edx,DWORD PTR [edx-0x81]
mov DWORD PTR [edx-0x81],edx
lea edx,[edx-0x81]
add edx,DWORD PTR [edx-0x81]
sub edx,DWORD PTR [edx-0x81]
cmp edx,DWORD PTR [edx-0x81]
imul edx,DWORD PTR [edx-0x81]
into
push DWORD PTR [edx-0x81]
jmp DWORD PTR [edx-0x81]
mov DWORD PTR [edx-0x81],0x12345
fild DWORD PTR [edx-0x81]
fwait
fld QWORD PTR [edx-0x81]
fwait
fstp QWORD PTR [edx-0x81]
fwait
mov edx,DWORD PTR [edx+0x3e8]
mov DWORD PTR [edx+0x3e8],edx
lea edx,[edx+0x3e8]
add edx,DWORD PTR [edx+0x3e8]
sub edx,DWORD PTR [edx+0x3e8]
cmp edx,DWORD PTR [edx+0x3e8]
imul edx,DWORD PTR [edx+0x3e8]
into
push DWORD PTR [edx+0x3e8]
jmp DWORD PTR [edx+0x3e8]
mov DWORD PTR [edx+0x3e8],0x12345
fild DWORD PTR [edx+0x3e8]
fwait
fld QWORD PTR [edx+0x3e8]
fwait
fstp QWORD PTR [edx+0x3e8]
fwait
mov edx,DWORD PTR [ebx]
mov DWORD PTR [ebx],edx
lea edx,[ebx]
add edx,DWORD PTR [ebx]
sub edx,DWORD PTR [ebx]
cmp edx,DWORD PTR [ebx]
imul edx,DWORD PTR [ebx]
into
push DWORD PTR [ebx]
jmp DWORD PTR [ebx]
mov DWORD PTR [ebx],0x12345
fild DWORD PTR [ebx]
fwait
fld QWORD PTR [ebx]
fwait
fstp QWORD PTR [ebx]
fwait
mov edx,DWORD PTR [ebx+0x8]
mov DWORD PTR [ebx+0x8],edx
lea edx,[ebx+0x8]
add edx,DWORD PTR [ebx+0x8]
sub edx,DWORD PTR [ebx+0x8]
cmp edx,DWORD PTR [ebx+0x8]
imul edx,DWORD PTR [ebx+0x8]
into
push DWORD PTR [ebx+0x8]
jmp DWORD PTR [ebx+0x8]
mov DWORD PTR [ebx+0x8],0x12345
fild DWORD PTR [ebx+0x8]
fwait
fld QWORD PTR [ebx+0x8]
fwait
fstp QWORD PTR [ebx+0x8]
fwait
mov edx,DWORD PTR [ebx-0x80]
mov DWORD PTR [ebx-0x80],edx
lea edx,[ebx-0x80]
add edx,DWORD PTR [ebx-0x80]
sub edx,DWORD PTR [ebx-0x80]
cmp edx,DWORD PTR [ebx-0x80]
imul edx,DWORD PTR [ebx-0x80]
into
push DWORD PTR [ebx-0x80]
jmp DWORD PTR [ebx-0x80]
mov DWORD PTR [ebx-0x80],0x12345
fild DWORD PTR [ebx-0x80]
fwait
fld QWORD PTR [ebx-0x80]
fwait
fstp QWORD PTR [ebx-0x80]
fwait
mov edx,DWORD PTR [ebx+0x7f]
mov DWORD PTR [ebx+0x7f],edx
lea edx,[ebx+0x7f]
add edx,DWORD PTR [ebx+0x7f]
sub edx,DWORD PTR [ebx+0x7f]
cmp edx,DWORD PTR [ebx+0x7f]
imul edx,DWORD PTR [ebx+0x7f]
into
push DWORD PTR [ebx+0x7f]
jmp DWORD PTR [ebx+0x7f]
mov DWORD PTR [ebx+0x7f],0x12345
fild DWORD PTR [ebx+0x7f]
fwait
fld QWORD PTR [ebx+0x7f]
fwait
fstp QWORD PTR [ebx+0x7f]
fwait
mov edx,DWORD PTR [ebx-0x81]
mov DWORD PTR [ebx-0x81],edx
lea edx,[ebx-0x81]
add edx,DWORD PTR [ebx-0x81]
sub edx,DWORD PTR [ebx-0x81]
cmp edx,DWORD PTR [ebx-0x81]
imul edx,DWORD PTR [ebx-0x81]
into
push DWORD PTR [ebx-0x81]
jmp DWORD PTR [ebx-0x81]
mov DWORD PTR [ebx-0x81],0x12345
fild DWORD PTR [ebx-0x81]
fwait
fld QWORD PTR [ebx-0x81]
fwait
fstp QWORD PTR [ebx-0x81]
fwait
mov edx,DWORD PTR [ebx+0x3e8]
mov DWORD PTR [ebx+0x3e8],edx
lea edx,[ebx+0x3e8]
add edx,DWORD PTR [ebx+0x3e8]
sub edx,DWORD PTR [ebx+0x3e8]
cmp edx,DWORD PTR [ebx+0x3e8]
imul edx,DWORD PTR [ebx+0x3e8]
into
push DWORD PTR [ebx+0x3e8]
jmp DWORD PTR [ebx+0x3e8]
mov DWORD PTR [ebx+0x3e8],0x12345
fild DWORD PTR [ebx+0x3e8]
fwait
fld QWORD PTR [ebx+0x3e8]
fwait
fstp QWORD PTR [ebx+0x3e8]
fwait
mov edx,DWORD PTR [esp]
mov DWORD PTR [esp],edx
lea edx,[esp]
add edx,DWORD PTR [esp]
sub edx,DWORD PTR [esp]
cmp edx,DWORD PTR [esp]
imul edx,DWORD PTR [esp]
into
push DWORD PTR [esp]
jmp DWORD PTR [esp]
mov DWORD PTR [esp],0x12345
fild DWORD PTR [esp]
fwait
fld QWORD PTR [esp]
fwait
fstp QWORD PTR [esp]
fwait
mov edx,DWORD PTR [esp+0x8]
mov DWORD PTR [esp+0x8],edx
lea edx,[esp+0x8]
add edx,DWORD PTR [esp+0x8]
sub edx,DWORD PTR [esp+0x8]
cmp edx,DWORD PTR [esp+0x8]
imul edx,DWORD PTR [esp+0x8]
into
push DWORD PTR [esp+0x8]
jmp DWORD PTR [esp+0x8]
mov DWORD PTR [esp+0x8],0x12345
fild DWORD PTR [esp+0x8]
fwait
fld QWORD PTR [esp+0x8]
fwait
fstp QWORD PTR [esp+0x8]
fwait
mov edx,DWORD PTR [esp-0x80]
mov DWORD PTR [esp-0x80],edx
lea edx,[esp-0x80]
add edx,DWORD PTR [esp-0x80]
sub edx,DWORD PTR [esp-0x80]
cmp edx,DWORD PTR [esp-0x80]
imul edx,DWORD PTR [esp-0x80]
into
push DWORD PTR [esp-0x80]
jmp DWORD PTR [esp-0x80]
mov DWORD PTR [esp-0x80],0x12345
fild DWORD PTR [esp-0x80]
fwait
fld QWORD PTR [esp-0x80]
fwait
fstp QWORD PTR [esp-0x80]
fwait
mov edx,DWORD PTR [esp+0x7f]
mov DWORD PTR [esp+0x7f],edx
lea edx,[esp+0x7f]
add edx,DWORD PTR [esp+0x7f]
sub edx,DWORD PTR [esp+0x7f]
cmp edx,DWORD PTR [esp+0x7f]
imul edx,DWORD PTR [esp+0x7f]
into
push DWORD PTR [esp+0x7f]
jmp DWORD PTR [esp+0x7f]
mov DWORD PTR [esp+0x7f],0x12345
fild DWORD PTR [esp+0x7f]
fwait
fld QWORD PTR [esp+0x7f]
fwait
fstp QWORD PTR [esp+0x7f]
fwait
mov edx,DWORD PTR [esp-0x81]
mov DWORD PTR [esp-0x81],edx
lea edx,[esp-0x81]
add edx,DWORD PTR [esp-0x81]
sub edx,DWORD PTR [esp-0x81]
cmp edx,DWORD PTR [esp-0x81]
imul edx,DWORD PTR [esp-0x81]
into
push DWORD PTR [esp-0x81]
jmp DWORD PTR [esp-0x81]
mov DWORD PTR [esp-0x81],0x12345
fild DWORD PTR [esp-0x81]
fwait
fld QWORD PTR [esp-0x81]
fwait
fstp QWORD PTR [esp-0x81]
fwait
mov edx,DWORD PTR [esp+0x3e8]
mov DWORD PTR [esp+0x3e8],edx
lea edx,[esp+0x3e8]
add edx,DWORD PTR [esp+0x3e8]
sub edx,DWORD PTR [esp+0x3e8]
cmp edx,DWORD PTR [esp+0x3e8]
imul edx,DWORD PTR [esp+0x3e8]
into
push DWORD PTR [esp+0x3e8]
jmp DWORD PTR [esp+0x3e8]
mov DWORD PTR [esp+0x3e8],0x12345
fild DWORD PTR [esp+0x3e8]
fwait
fld QWORD PTR [esp+0x3e8]
fwait
fstp QWORD PTR [esp+0x3e8]
fwait
mov edx,DWORD PTR [ebp+0x0]
mov DWORD PTR [ebp+0x0],edx
lea edx,[ebp+0x0]
add edx,DWORD PTR [ebp+0x0]
sub edx,DWORD PTR [ebp+0x0]
cmp edx,DWORD PTR [ebp+0x0]
imul edx,DWORD PTR [ebp+0x0]
into
push DWORD PTR [ebp+0x0]
jmp DWORD PTR [ebp+0x0]
mov DWORD PTR [ebp+0x0],0x12345
fild DWORD PTR [ebp+0x0]
fwait
fld QWORD PTR [ebp+0x0]
fwait
fstp QWORD PTR [ebp+0x0]
fwait
mov edx,DWORD PTR [ebp+0x8]
mov DWORD PTR [ebp+0x8],edx
lea edx,[ebp+0x8]
add edx,DWORD PTR [ebp+0x8]
sub edx,DWORD PTR [ebp+0x8]
cmp edx,DWORD PTR [ebp+0x8]
imul edx,DWORD PTR [ebp+0x8]
into
push DWORD PTR [ebp+0x8]
jmp DWORD PTR [ebp+0x8]
mov DWORD PTR [ebp+0x8],0x12345
fild DWORD PTR [ebp+0x8]
fwait
fld QWORD PTR [ebp+0x8]
fwait
fstp QWORD PTR [ebp+0x8]
fwait
mov edx,DWORD PTR [ebp-0x80]
mov DWORD PTR [ebp-0x80],edx
lea edx,[ebp-0x80]
add edx,DWORD PTR [ebp-0x80]
sub edx,DWORD PTR [ebp-0x80]
cmp edx,DWORD PTR [ebp-0x80]
imul edx,DWORD PTR [ebp-0x80]
into
push DWORD PTR [ebp-0x80]
jmp DWORD PTR [ebp-0x80]
mov DWORD PTR [ebp-0x80],0x12345
fild DWORD PTR [ebp-0x80]
fwait
fld QWORD PTR [ebp-0x80]
fwait
fstp QWORD PTR [ebp-0x80]
fwait
mov edx,DWORD PTR [ebp+0x7f]
mov DWORD PTR [ebp+0x7f],edx
lea edx,[ebp+0x7f]
add edx,DWORD PTR [ebp+0x7f]
sub edx,DWORD PTR [ebp+0x7f]
cmp edx,DWORD PTR [ebp+0x7f]
imul edx,DWORD PTR [ebp+0x7f]
into
push DWORD PTR [ebp+0x7f]
jmp DWORD PTR [ebp+0x7f]
mov DWORD PTR [ebp+0x7f],0x12345
fild DWORD PTR [ebp+0x7f]
fwait
fld QWORD PTR [ebp+0x7f]
fwait
fstp QWORD PTR [ebp+0x7f]
fwait
mov edx,DWORD PTR [ebp-0x81]
mov DWORD PTR [ebp-0x81],edx
lea edx,[ebp-0x81]
add edx,DWORD PTR [ebp-0x81]
sub edx,DWORD PTR [ebp-0x81]
cmp edx,DWORD PTR [ebp-0x81]
imul edx,DWORD PTR [ebp-0x81]
into
push DWORD PTR [ebp-0x81]
jmp DWORD PTR [ebp-0x81]
mov DWORD PTR [ebp-0x81],0x12345
fild DWORD PTR [ebp-0x81]
fwait
fld QWORD PTR [ebp-0x81]
fwait
fstp QWORD PTR [ebp-0x81]
fwait
mov edx,DWORD PTR [ebp+0x3e8]
mov DWORD PTR [ebp+0x3e8],edx
lea edx,[ebp+0x3e8]
add edx,DWORD PTR [ebp+0x3e8]
sub edx,DWORD PTR [ebp+0x3e8]
cmp edx,DWORD PTR [ebp+0x3e8]
imul edx,DWORD PTR [ebp+0x3e8]
into
push DWORD PTR [ebp+0x3e8]
jmp DWORD PTR [ebp+0x3e8]
mov DWORD PTR [ebp+0x3e8],0x12345
fild DWORD PTR [ebp+0x3e8]
fwait
fld QWORD PTR [ebp+0x3e8]
fwait
fstp QWORD PTR [ebp+0x3e8]
fwait
mov edx,DWORD PTR [esi]
mov DWORD PTR [esi],edx
lea edx,[esi]
add edx,DWORD PTR [esi]
sub edx,DWORD PTR [esi]
cmp edx,DWORD PTR [esi]
imul edx,DWORD PTR [esi]
into
push DWORD PTR [esi]
jmp DWORD PTR [esi]
mov DWORD PTR [esi],0x12345
fild DWORD PTR [esi]
fwait
fld QWORD PTR [esi]
fwait
fstp QWORD PTR [esi]
fwait
mov edx,DWORD PTR [esi+0x8]
mov DWORD PTR [esi+0x8],edx
lea edx,[esi+0x8]
add edx,DWORD PTR [esi+0x8]
sub edx,DWORD PTR [esi+0x8]
cmp edx,DWORD PTR [esi+0x8]
imul edx,DWORD PTR [esi+0x8]
into
push DWORD PTR [esi+0x8]
jmp DWORD PTR [esi+0x8]
mov DWORD PTR [esi+0x8],0x12345
fild DWORD PTR [esi+0x8]
fwait
fld QWORD PTR [esi+0x8]
fwait
fstp QWORD PTR [esi+0x8]
fwait
mov edx,DWORD PTR [esi-0x80]
mov DWORD PTR [esi-0x80],edx
lea edx,[esi-0x80]
add edx,DWORD PTR [esi-0x80]
sub edx,DWORD PTR [esi-0x80]
cmp edx,DWORD PTR [esi-0x80]
imul edx,DWORD PTR [esi-0x80]
into
push DWORD PTR [esi-0x80]
jmp DWORD PTR [esi-0x80]
mov DWORD PTR [esi-0x80],0x12345
fild DWORD PTR [esi-0x80]
fwait
fld QWORD PTR [esi-0x80]
fwait
fstp QWORD PTR [esi-0x80]
fwait
mov edx,DWORD PTR [esi+0x7f]
mov DWORD PTR [esi+0x7f],edx
lea edx,[esi+0x7f]
add edx,DWORD PTR [esi+0x7f]
sub edx,DWORD PTR [esi+0x7f]
cmp edx,DWORD PTR [esi+0x7f]
imul edx,DWORD PTR [esi+0x7f]
into
push DWORD PTR [esi+0x7f]
jmp DWORD PTR [esi+0x7f]
mov DWORD PTR [esi+0x7f],0x12345
fild DWORD PTR [esi+0x7f]
fwait
fld QWORD PTR [esi+0x7f]
fwait
fstp QWORD PTR [esi+0x7f]
fwait
mov edx,DWORD PTR [esi-0x81]
mov DWORD PTR [esi-0x81],edx
lea edx,[esi-0x81]
add edx,DWORD PTR [esi-0x81]
sub edx,DWORD PTR [esi-0x81]
cmp edx,DWORD PTR [esi-0x81]
imul edx,DWORD PTR [esi-0x81]
into
push DWORD PTR [esi-0x81]
jmp DWORD PTR [esi-0x81]
mov DWORD PTR [esi-0x81],0x12345
fild DWORD PTR [esi-0x81]
fwait
fld QWORD PTR [esi-0x81]
fwait
fstp QWORD PTR [esi-0x81]
fwait
mov edx,DWORD PTR [esi+0x3e8]
mov DWORD PTR [esi+0x3e8],edx
lea edx,[esi+0x3e8]
add edx,DWORD PTR [esi+0x3e8]
sub edx,DWORD PTR [esi+0x3e8]
cmp edx,DWORD PTR [esi+0x3e8]
imul edx,DWORD PTR [esi+0x3e8]
into
push DWORD PTR [esi+0x3e8]
jmp DWORD PTR [esi+0x3e8]
mov DWORD PTR [esi+0x3e8],0x12345
fild DWORD PTR [esi+0x3e8]
fwait
fld QWORD PTR [esi+0x3e8]
fwait
fstp QWORD PTR [esi+0x3e8]
fwait
mov edx,DWORD PTR [edi]
mov DWORD PTR [edi],edx
lea edx,[edi]
add edx,DWORD PTR [edi]
sub edx,DWORD PTR [edi]
cmp edx,DWORD PTR [edi]
imul edx,DWORD PTR [edi]
into
push DWORD PTR [edi]
jmp DWORD PTR [edi]
mov DWORD PTR [edi],0x12345
fild DWORD PTR [edi]
fwait
fld QWORD PTR [edi]
fwait
fstp QWORD PTR [edi]
fwait
mov edx,DWORD PTR [edi+0x8]
mov DWORD PTR [edi+0x8],edx
lea edx,[edi+0x8]
add edx,DWORD PTR [edi+0x8]
sub edx,DWORD PTR [edi+0x8]
cmp edx,DWORD PTR [edi+0x8]
imul edx,DWORD PTR [edi+0x8]
into
push DWORD PTR [edi+0x8]
jmp DWORD PTR [edi+0x8]
mov DWORD PTR [edi+0x8],0x12345
fild DWORD PTR [edi+0x8]
fwait
fld QWORD PTR [edi+0x8]
fwait
fstp QWORD PTR [edi+0x8]
fwait
mov edx,DWORD PTR [edi-0x80]
mov DWORD PTR [edi-0x80],edx
lea edx,[edi-0x80]
add edx,DWORD PTR [edi-0x80]
sub edx,DWORD PTR [edi-0x80]
cmp edx,DWORD PTR [edi-0x80]
imul edx,DWORD PTR [edi-0x80]
into
push DWORD PTR [edi-0x80]
jmp DWORD PTR [edi-0x80]
mov DWORD PTR [edi-0x80],0x12345
fild DWORD PTR [edi-0x80]
fwait
fld QWORD PTR [edi-0x80]
fwait
fstp QWORD PTR [edi-0x80]
fwait
mov edx,DWORD PTR [edi+0x7f]
mov DWORD PTR [edi+0x7f],edx
lea edx,[edi+0x7f]
add edx,DWORD PTR [edi+0x7f]
sub edx,DWORD PTR [edi+0x7f]
cmp edx,DWORD PTR [edi+0x7f]
imul edx,DWORD PTR [edi+0x7f]
into
push DWORD PTR [edi+0x7f]
jmp DWORD PTR [edi+0x7f]
mov DWORD PTR [edi+0x7f],0x12345
fild DWORD PTR [edi+0x7f]
fwait
fld QWORD PTR [edi+0x7f]
fwait
fstp QWORD PTR [edi+0x7f]
fwait
mov edx,DWORD PTR [edi-0x81]
mov DWORD PTR [edi-0x81],edx
lea edx,[edi-0x81]
add edx,DWORD PTR [edi-0x81]
sub edx,DWORD PTR [edi-0x81]
cmp edx,DWORD PTR [edi-0x81]
imul edx,DWORD PTR [edi-0x81]
into
push DWORD PTR [edi-0x81]
jmp DWORD PTR [edi-0x81]
mov DWORD PTR [edi-0x81],0x12345
fild DWORD PTR [edi-0x81]
fwait
fld QWORD PTR [edi-0x81]
fwait
fstp QWORD PTR [edi-0x81]
fwait
mov edx,DWORD PTR [edi+0x3e8]
mov DWORD PTR [edi+0x3e8],edx
lea edx,[edi+0x3e8]
add edx,DWORD PTR [edi+0x3e8]
sub edx,DWORD PTR [edi+0x3e8]
cmp edx,DWORD PTR [edi+0x3e8]
imul edx,DWORD PTR [edi+0x3e8]
into
push DWORD PTR [edi+0x3e8]
jmp DWORD PTR [edi+0x3e8]
mov DWORD PTR [edi+0x3e8],0x12345
fild DWORD PTR [edi+0x3e8]
fwait
fld QWORD PTR [edi+0x3e8]
fwait
fstp QWORD PTR [edi+0x3e8]
fwait
mov edx,DWORD PTR [eax+ecx*1]
mov DWORD PTR [eax+ecx*1],edx
lea edx,[eax+ecx*1]
add edx,DWORD PTR [eax+ecx*1]
sub edx,DWORD PTR [eax+ecx*1]
cmp edx,DWORD PTR [eax+ecx*1]
imul edx,DWORD PTR [eax+ecx*1]
into
push DWORD PTR [eax+ecx*1]
jmp DWORD PTR [eax+ecx*1]
mov DWORD PTR [eax+ecx*1],0x12345
fild DWORD PTR [eax+ecx*1]
fwait
fld QWORD PTR [eax+ecx*1]
fwait
fstp QWORD PTR [eax+ecx*1]
fwait
mov edx,DWORD PTR [eax+ecx*1+0x10]
mov DWORD PTR [eax+ecx*1+0x10],edx
lea edx,[eax+ecx*1+0x10]
add edx,DWORD PTR [eax+ecx*1+0x10]
sub edx,DWORD PTR [eax+ecx*1+0x10]
cmp edx,DWORD PTR [eax+ecx*1+0x10]
imul edx,DWORD PTR [eax+ecx*1+0x10]
into
push DWORD PTR [eax+ecx*1+0x10]
jmp DWORD PTR [eax+ecx*1+0x10]
mov DWORD PTR [eax+ecx*1+0x10],0x12345
fild DWORD PTR [eax+ecx*1+0x10]
fwait
fld QWORD PTR [eax+ecx*1+0x10]
fwait
fstp QWORD PTR [eax+ecx*1+0x10]
fwait
mov edx,DWORD PTR [eax+ecx*1-0x12c]
mov DWORD PTR [eax+ecx*1-0x12c],edx
lea edx,[eax+ecx*1-0x12c]
add edx,DWORD PTR [eax+ecx*1-0x12c]
sub edx,DWORD PTR [eax+ecx*1-0x12c]
cmp edx,DWORD PTR [eax+ecx*1-0x12c]
imul edx,DWORD PTR [eax+ecx*1-0x12c]
into
push DWORD PTR [eax+ecx*1-0x12c]
jmp DWORD PTR [eax+ecx*1-0x12c]
mov DWORD PTR [eax+ecx*1-0x12c],0x12345
fild DWORD PTR [eax+ecx*1-0x12c]
fwait
fld QWORD PTR [eax+ecx*1-0x12c]
fwait
fstp QWORD PTR [eax+ecx*1-0x12c]
fwait
mov edx,DWORD PTR [eax+ecx*2]
mov DWORD PTR [eax+ecx*2],edx
lea edx,[eax+ecx*2]
add edx,DWORD PTR [eax+ecx*2]
sub edx,DWORD PTR [eax+ecx*2]
cmp edx,DWORD PTR [eax+ecx*2]
imul edx,DWORD PTR [eax+ecx*2]
into
push DWORD PTR [eax+ecx*2]
jmp DWORD PTR [eax+ecx*2]
mov DWORD PTR [eax+ecx*2],0x12345
fild DWORD PTR [eax+ecx*2]
fwait
fld QWORD PTR [eax+ecx*2]
fwait
fstp QWORD PTR [eax+ecx*2]
fwait
mov edx,DWORD PTR [eax+ecx*2+0x10]
mov DWORD PTR [eax+ecx*2+0x10],edx
lea edx,[eax+ecx*2+0x10]
add edx,DWORD PTR [eax+ecx*2+0x10]
sub edx,DWORD PTR [eax+ecx*2+0x10]
cmp edx,DWORD PTR [eax+ecx*2+0x10]
imul edx,DWORD PTR [eax+ecx*2+0x10]
into
push DWORD PTR [eax+ecx*2+0x10]
jmp DWORD PTR [eax+ecx*2+0x10]
mov DWORD PTR [eax+ecx*2+0x10],0x12345
fild DWORD PTR [eax+ecx*2+0x10]
fwait
fld QWORD PTR [eax+ecx*2+0x10]
fwait
fstp QWORD PTR [eax+ecx*2+0x10]
fwait
mov edx,DWORD PTR [eax+ecx*2-0x12c]
mov DWORD PTR [eax+ecx*2-0x12c],edx
lea edx,[eax+ecx*2-0x12c]
add edx,DWORD PTR [eax+ecx*2-0x12c]
sub edx,DWORD PTR [eax+ecx*2-0x12c]
cmp edx,DWORD PTR [eax+ecx*2-0x12c]
imul edx,DWORD PTR [eax+ecx*2-0x12c]
into
push DWORD PTR [eax+ecx*2-0x12c]
jmp DWORD PTR [eax+ecx*2-0x12c]
mov DWORD PTR [eax+ecx*2-0x12c],0x12345
fild DWORD PTR [eax+ecx*2-0x12c]
fwait
fld QWORD PTR [eax+ecx*2-0x12c]
fwait
fstp QWORD PTR [eax+ecx*2-0x12c]
fwait
mov edx,DWORD PTR [eax+ecx*4]
mov DWORD PTR [eax+ecx*4],edx
lea edx,[eax+ecx*4]
add edx,DWORD PTR [eax+ecx*4]
sub edx,DWORD PTR [eax+ecx*4]
cmp edx,DWORD PTR [eax+ecx*4]
imul edx,DWORD PTR [eax+ecx*4]
into
push DWORD PTR [eax+ecx*4]
jmp DWORD PTR [eax+ecx*4]
mov DWORD PTR [eax+ecx*4],0x12345
fild DWORD PTR [eax+ecx*4]
fwait
fld QWORD PTR [eax+ecx*4]
fwait
fstp QWORD PTR [eax+ecx*4]
fwait
mov edx,DWORD PTR [eax+ecx*4+0x10]
mov DWORD PTR [eax+ecx*4+0x10],edx
lea edx,[eax+ecx*4+0x10]
add edx,DWORD PTR [eax+ecx*4+0x10]
sub edx,DWORD PTR [eax+ecx*4+0x10]
cmp edx,DWORD PTR [eax+ecx*4+0x10]
imul edx,DWORD PTR [eax+ecx*4+0x10]
into
push DWORD PTR [eax+ecx*4+0x10]
jmp DWORD PTR [eax+ecx*4+0x10]
mov DWORD PTR [eax+ecx*4+0x10],0x12345
fild DWORD PTR [eax+ecx*4+0x10]
fwait
fld QWORD PTR [eax+ecx*4+0x10]
fwait
fstp QWORD PTR [eax+ecx*4+0x10]
fwait
mov edx,DWORD PTR [eax+ecx*4-0x12c]
mov DWORD PTR [eax+ecx*4-0x12c],edx
lea edx,[eax+ecx*4-0x12c]
add edx,DWORD PTR [eax+ecx*4-0x12c]
sub edx,DWORD PTR [eax+ecx*4-0x12c]
cmp edx,DWORD PTR [eax+ecx*4-0x12c]
imul edx,DWORD PTR [eax+ecx*4-0x12c]
into
push DWORD PTR [eax+ecx*4-0x12c]
jmp DWORD PTR [eax+ecx*4-0x12c]
mov DWORD PTR [eax+ecx*4-0x12c],0x12345
fild DWORD PTR [eax+ecx*4-0x12c]
fwait
fld QWORD PTR [eax+ecx*4-0x12c]
fwait
fstp QWORD PTR [eax+ecx*4-0x12c]
fwait
mov edx,DWORD PTR [eax+ecx*8]
mov DWORD PTR [eax+ecx*8],edx
lea edx,[eax+ecx*8]
add edx,DWORD PTR [eax+ecx*8]
sub edx,DWORD PTR [eax+ecx*8]
cmp edx,DWORD PTR [eax+ecx*8]
imul edx,DWORD PTR [eax+ecx*8]
into
push DWORD PTR [eax+ecx*8]
jmp DWORD PTR [eax+ecx*8]
mov DWORD PTR [eax+ecx*8],0x12345
fild DWORD PTR [eax+ecx*8]
fwait
fld QWORD PTR [eax+ecx*8]
fwait
fstp QWORD PTR [eax+ecx*8]
fwait
mov edx,DWORD PTR [eax+ecx*8+0x10]
mov DWORD PTR [eax+ecx*8+0x10],edx
lea edx,[eax+ecx*8+0x10]
add edx,DWORD PTR [eax+ecx*8+0x10]
sub edx,DWORD PTR [eax+ecx*8+0x10]
cmp edx,DWORD PTR [eax+ecx*8+0x10]
imul edx,DWORD PTR [eax+ecx*8+0x10]
into
push DWORD PTR [eax+ecx*8+0x10]
jmp DWORD PTR [eax+ecx*8+0x10]
mov DWORD PTR [eax+ecx*8+0x10],0x12345
fild DWORD PTR [eax+ecx*8+0x10]
fwait
fld QWORD PTR [eax+ecx*8+0x10]
fwait
fstp QWORD PTR [eax+ecx*8+0x10]
fwait
mov edx,DWORD PTR [eax+ecx*8-0x12c]
mov DWORD PTR [eax+ecx*8-0x12c],edx
lea edx,[eax+ecx*8-0x12c]
add edx,DWORD PTR [eax+ecx*8-0x12c]
sub edx,DWORD PTR [eax+ecx*8-0x12c]
cmp edx,DWORD PTR [eax+ecx*8-0x12c]
imul edx,DWORD PTR [eax+ecx*8-0x12c]
into
push DWORD PTR [eax+ecx*8-0x12c]
jmp DWORD PTR [eax+ecx*8-0x12c]
mov DWORD PTR [eax+ecx*8-0x12c],0x12345
fild DWORD PTR [eax+ecx*8-0x12c]
fwait
fld QWORD PTR [eax+ecx*8-0x12c]
fwait
fstp QWORD PTR [eax+ecx*8-0x12c]
fwait
mov edx,DWORD PTR [eax+ebp*1]
mov DWORD PTR [eax+ebp*1],edx
lea edx,[eax+ebp*1]
add edx,DWORD PTR [eax+ebp*1]
sub edx,DWORD PTR [eax+ebp*1]
cmp edx,DWORD PTR [eax+ebp*1]
imul edx,DWORD PTR [eax+ebp*1]
into
push DWORD PTR [eax+ebp*1]
jmp DWORD PTR [eax+ebp*1]
mov DWORD PTR [eax+ebp*1],0x12345
fild DWORD PTR [eax+ebp*1]
fwait
fld QWORD PTR [eax+ebp*1]
fwait
fstp QWORD PTR [eax+ebp*1]
fwait
mov edx,DWORD PTR [eax+ebp*1+0x10]
mov DWORD PTR [eax+ebp*1+0x10],edx
lea edx,[eax+ebp*1+0x10]
add edx,DWORD PTR [eax+ebp*1+0x10]
sub edx,DWORD PTR [eax+ebp*1+0x10]
cmp edx,DWORD PTR [eax+ebp*1+0x10]
imul edx,DWORD PTR [eax+ebp*1+0x10]
into
push DWORD PTR [eax+ebp*1+0x10]
jmp DWORD PTR [eax+ebp*1+0x10]
mov DWORD PTR [eax+ebp*1+0x10],0x12345
fild DWORD PTR [eax+ebp*1+0x10]
fwait
fld QWORD PTR [eax+ebp*1+0x10]
fwait
fstp QWORD PTR [eax+ebp*1+0x10]
fwait
mov edx,DWORD PTR [eax+ebp*1-0x12c]
mov DWORD PTR [eax+ebp*1-0x12c],edx
lea edx,[eax+ebp*1-0x12c]
add edx,DWORD PTR [eax+ebp*1-0x12c]
sub edx,DWORD PTR [eax+ebp*1-0x12c]
cmp edx,DWORD PTR [eax+ebp*1-0x12c]
imul edx,DWORD PTR [eax+ebp*1-0x12c]
into
push DWORD PTR [eax+ebp*1-0x12c]
jmp DWORD PTR [eax+ebp*1-0x12c]
mov DWORD PTR [eax+ebp*1-0x12c],0x12345
fild DWORD PTR [eax+ebp*1-0x12c]
fwait
fld QWORD PTR [eax+ebp*1-0x12c]
fwait
fstp QWORD PTR [eax+ebp*1-0x12c]
fwait
mov edx,DWORD PTR [eax+ebp*2]
mov DWORD PTR [eax+ebp*2],edx
lea edx,[eax+ebp*2]
add edx,DWORD PTR [eax+ebp*2]
sub edx,DWORD PTR [eax+ebp*2]
cmp edx,DWORD PTR [eax+ebp*2]
imul edx,DWORD PTR [eax+ebp*2]
into
push DWORD PTR [eax+ebp*2]
jmp DWORD PTR [eax+ebp*2]
mov DWORD PTR [eax+ebp*2],0x12345
fild DWORD PTR [eax+ebp*2]
fwait
fld QWORD PTR [eax+ebp*2]
fwait
fstp QWORD PTR [eax+ebp*2]
fwait
mov edx,DWORD PTR [eax+ebp*2+0x10]
mov DWORD PTR [eax+ebp*2+0x10],edx
lea edx,[eax+ebp*2+0x10]
add edx,DWORD PTR [eax+ebp*2+0x10]
sub edx,DWORD PTR [eax+ebp*2+0x10]
cmp edx,DWORD PTR [eax+ebp*2+0x10]
imul edx,DWORD PTR [eax+ebp*2+0x10]
into
push DWORD PTR [eax+ebp*2+0x10]
jmp DWORD PTR [eax+ebp*2+0x10]
mov DWORD PTR [eax+ebp*2+0x10],0x12345
fild DWORD PTR [eax+ebp*2+0x10]
fwait
fld QWORD PTR [eax+ebp*2+0x10]
fwait
fstp QWORD PTR [eax+ebp*2+0x10]
fwait
mov edx,DWORD PTR [eax+ebp*2-0x12c]
mov DWORD PTR [eax+ebp*2-0x12c],edx
lea edx,[eax+ebp*2-0x12c]
add edx,DWORD PTR [eax+ebp*2-0x12c]
sub edx,DWORD PTR [eax+ebp*2-0x12c]
cmp edx,DWORD PTR [eax+ebp*2-0x12c]
imul edx,DWORD PTR [eax+ebp*2-0x12c]
into
push DWORD PTR [eax+ebp*2-0x12c]
jmp DWORD PTR [eax+ebp*2-0x12c]
mov DWORD PTR [eax+ebp*2-0x12c],0x12345
fild DWORD PTR [eax+ebp*2-0x12c]
fwait
fld QWORD PTR [eax+ebp*2-0x12c]
fwait
fstp QWORD PTR [eax+ebp*2-0x12c]
fwait
mov edx,DWORD PTR [eax+ebp*4]
mov DWORD PTR [eax+ebp*4],edx
lea edx,[eax+ebp*4]
add edx,DWORD PTR [eax+ebp*4]
sub edx,DWORD PTR [eax+ebp*4]
cmp edx,DWORD PTR [eax+ebp*4]
imul edx,DWORD PTR [eax+ebp*4]
into
push DWORD PTR [eax+ebp*4]
jmp DWORD PTR [eax+ebp*4]
mov DWORD PTR [eax+ebp*4],0x12345
fild DWORD PTR [eax+ebp*4]
fwait
fld QWORD PTR [eax+ebp*4]
fwait
fstp QWORD PTR [eax+ebp*4]
fwait
mov edx,DWORD PTR [eax+ebp*4+0x10]
mov DWORD PTR [eax+ebp*4+0x10],edx
lea edx,[eax+ebp*4+0x10]
add edx,DWORD PTR [eax+ebp*4+0x10]
sub edx,DWORD PTR [eax+ebp*4+0x10]
cmp edx,DWORD PTR [eax+ebp*4+0x10]
imul edx,DWORD PTR [eax+ebp*4+0x10]
into
push DWORD PTR [eax+ebp*4+0x10]
jmp DWORD PTR [eax+ebp*4+0x10]
mov DWORD PTR [eax+ebp*4+0x10],0x12345
fild DWORD PTR [eax+ebp*4+0x10]
fwait
fld QWORD PTR [eax+ebp*4+0x10]
fwait
fstp QWORD PTR [eax+ebp*4+0x10]
fwait
mov edx,DWORD PTR [eax+ebp*4-0x12c]
mov DWORD PTR [eax+ebp*4-0x12c],edx
lea edx,[eax+ebp*4-0x12c]
add edx,DWORD PTR [eax+ebp*4-0x12c]
sub edx,DWORD PTR [eax+ebp*4-0x12c]
cmp edx,DWORD PTR [eax+ebp*4-0x12c]
imul edx,DWORD PTR [eax+ebp*4-0x12c]
into
push DWORD PTR [eax+ebp*4-0x12c]
jmp DWORD PTR [eax+ebp*4-0x12c]
mov DWORD PTR [eax+ebp*4-0x12c],0x12345
fild DWORD PTR [eax+ebp*4-0x12c]
fwait
fld QWORD PTR [eax+ebp*4-0x12c]
fwait
fstp QWORD PTR [eax+ebp*4-0x12c]
fwait
mov edx,DWORD PTR [eax+ebp*8]
mov DWORD PTR [eax+ebp*8],edx
lea edx,[eax+ebp*8]
add edx,DWORD PTR [eax+ebp*8]
sub edx,DWORD PTR [eax+ebp*8]
cmp edx,DWORD PTR [eax+ebp*8]
imul edx,DWORD PTR [eax+ebp*8]
into
push DWORD PTR [eax+ebp*8]
jmp DWORD PTR [eax+ebp*8]
mov DWORD PTR [eax+ebp*8],0x12345
fild DWORD PTR [eax+ebp*8]
fwait
fld QWORD PTR [eax+ebp*8]
fwait
fstp QWORD PTR [eax+ebp*8]
fwait
mov edx,DWORD PTR [eax+ebp*8+0x10]
mov DWORD PTR [eax+ebp*8+0x10],edx
lea edx,[eax+ebp*8+0x10]
add edx,DWORD PTR [eax+ebp*8+0x10]
sub edx,DWORD PTR [eax+ebp*8+0x10]
cmp edx,DWORD PTR [eax+ebp*8+0x10]
imul edx,DWORD PTR [eax+ebp*8+0x10]
into
push DWORD PTR [eax+ebp*8+0x10]
jmp DWORD PTR [eax+ebp*8+0x10]
mov DWORD PTR [eax+ebp*8+0x10],0x12345
fild DWORD PTR [eax+ebp*8+0x10]
fwait
fld QWORD PTR [eax+ebp*8+0x10]
fwait
fstp QWORD PTR [eax+ebp*8+0x10]
fwait
mov edx,DWORD PTR [eax+ebp*8-0x12c]
mov DWORD PTR [eax+ebp*8-0x12c],edx
lea edx,[eax+ebp*8-0x12c]
add edx,DWORD PTR [eax+ebp*8-0x12c]
sub edx,DWORD PTR [eax+ebp*8-0x12c]
cmp edx,DWORD PTR [eax+ebp*8-0x12c]
imul edx,DWORD PTR [eax+ebp*8-0x12c]
into
push DWORD PTR [eax+ebp*8-0x12c]
jmp DWORD PTR [eax+ebp*8-0x12c]
mov DWORD PTR [eax+ebp*8-0x12c],0x12345
fild DWORD PTR [eax+ebp*8-0x12c]
fwait
fld QWORD PTR [eax+ebp*8-0x12c]
fwait
fstp QWORD PTR [eax+ebp*8-0x12c]
fwait
mov edx,DWORD PTR [eax+esi*1]
mov DWORD PTR [eax+esi*1],edx
lea edx,[eax+esi*1]
add edx,DWORD PTR [eax+esi*1]
sub edx,DWORD PTR [eax+esi*1]
cmp edx,DWORD PTR [eax+esi*1]
imul edx,DWORD PTR [eax+esi*1]
into
push DWORD PTR [eax+esi*1]
jmp DWORD PTR [eax+esi*1]
mov DWORD PTR [eax+esi*1],0x12345
fild DWORD PTR [eax+esi*1]
fwait
fld QWORD PTR [eax+esi*1]
fwait
fstp QWORD PTR [eax+esi*1]
fwait
mov edx,DWORD PTR [eax+esi*1+0x10]
mov DWORD PTR [eax+esi*1+0x10],edx
lea edx,[eax+esi*1+0x10]
add edx,DWORD PTR [eax+esi*1+0x10]
sub edx,DWORD PTR [eax+esi*1+0x10]
cmp edx,DWORD PTR [eax+esi*1+0x10]
imul edx,DWORD PTR [eax+esi*1+0x10]
into
push DWORD PTR [eax+esi*1+0x10]
jmp DWORD PTR [eax+esi*1+0x10]
mov DWORD PTR [eax+esi*1+0x10],0x12345
fild DWORD PTR [eax+esi*1+0x10]
fwait
fld QWORD PTR [eax+esi*1+0x10]
fwait
fstp QWORD PTR [eax+esi*1+0x10]
fwait
mov edx,DWORD PTR [eax+esi*1-0x12c]
mov DWORD PTR [eax+esi*1-0x12c],edx
lea edx,[eax+esi*1-0x12c]
add edx,DWORD PTR [eax+esi*1-0x12c]
sub edx,DWORD PTR [eax+esi*1-0x12c]
cmp edx,DWORD PTR [eax+esi*1-0x12c]
imul edx,DWORD PTR [eax+esi*1-0x12c]
into
push DWORD PTR [eax+esi*1-0x12c]
jmp DWORD PTR [eax+esi*1-0x12c]
mov DWORD PTR [eax+esi*1-0x12c],0x12345
fild DWORD PTR [eax+esi*1-0x12c]
fwait
fld QWORD PTR [eax+esi*1-0x12c]
fwait
fstp QWORD PTR [eax+esi*1-0x12c]
fwait
mov edx,DWORD PTR [eax+esi*2]
mov DWORD PTR [eax+esi*2],edx
lea edx,[eax+esi*2]
add edx,DWORD PTR [eax+esi*2]
sub edx,DWORD PTR [eax+esi*2]
cmp edx,DWORD PTR [eax+esi*2]
imul edx,DWORD PTR [eax+esi*2]
into
push DWORD PTR [eax+esi*2]
jmp DWORD PTR [eax+esi*2]
mov DWORD PTR [eax+esi*2],0x12345
fild DWORD PTR [eax+esi*2]
fwait
fld QWORD PTR [eax+esi*2]
fwait
fstp QWORD PTR [eax+esi*2]
fwait
mov edx,DWORD PTR [eax+esi*2+0x10]
mov DWORD PTR [eax+esi*2+0x10],edx
lea edx,[eax+esi*2+0x10]
add edx,DWORD PTR [eax+esi*2+0x10]
sub edx,DWORD PTR [eax+esi*2+0x10]
cmp edx,DWORD PTR [eax+esi*2+0x10]
imul edx,DWORD PTR [eax+esi*2+0x10]
into
push DWORD PTR [eax+esi*2+0x10]
jmp DWORD PTR [eax+esi*2+0x10]
mov DWORD PTR [eax+esi*2+0x10],0x12345
fild DWORD PTR [eax+esi*2+0x10]
fwait
fld QWORD PTR [eax+esi*2+0x10]
fwait
fstp QWORD PTR [eax+esi*2+0x10]
fwait
mov edx,DWORD PTR [eax+esi*2-0x12c]
mov DWORD PTR [eax+esi*2-0x12c],edx
lea edx,[eax+esi*2-0x12c]
add edx,DWORD PTR [eax+esi*2-0x12c]
sub edx,DWORD PTR [eax+esi*2-0x12c]
cmp edx,DWORD PTR [eax+esi*2-0x12c]
imul edx,DWORD PTR [eax+esi*2-0x12c]
into
push DWORD PTR [eax+esi*2-0x12c]
jmp DWORD PTR [eax+esi*2-0x12c]
mov DWORD PTR [eax+esi*2-0x12c],0x12345
fild DWORD PTR [eax+esi*2-0x12c]
fwait
fld QWORD PTR [eax+esi*2-0x12c]
fwait
fstp QWORD PTR [eax+esi*2-0x12c]
fwait
mov edx,DWORD PTR [eax+esi*4]
mov DWORD PTR [eax+esi*4],edx
lea edx,[eax+esi*4]
add edx,DWORD PTR [eax+esi*4]
sub edx,DWORD PTR [eax+esi*4]
cmp edx,DWORD PTR [eax+esi*4]
imul edx,DWORD PTR [eax+esi*4]
into
push DWORD PTR [eax+esi*4]
jmp DWORD PTR [eax+esi*4]
mov DWORD PTR [eax+esi*4],0x12345
fild DWORD PTR [eax+esi*4]
fwait
fld QWORD PTR [eax+esi*4]
fwait
fstp QWORD PTR [eax+esi*4]
fwait
mov edx,DWORD PTR [eax+esi*4+0x10]
mov DWORD PTR [eax+esi*4+0x10],edx
lea edx,[eax+esi*4+0x10]
add edx,DWORD PTR [eax+esi*4+0x10]
sub edx,DWORD PTR [eax+esi*4+0x10]
cmp edx,DWORD PTR [eax+esi*4+0x10]
imul edx,DWORD PTR [eax+esi*4+0x10]
into
push DWORD PTR [eax+esi*4+0x10]
jmp DWORD PTR [eax+esi*4+0x10]
mov DWORD PTR [eax+esi*4+0x10],0x12345
fild DWORD PTR [eax+esi*4+0x10]
fwait
fld QWORD PTR [eax+esi*4+0x10]
fwait
fstp QWORD PTR [eax+esi*4+0x10]
fwait
mov edx,DWORD PTR [eax+esi*4-0x12c]
mov DWORD PTR [eax+esi*4-0x12c],edx
lea edx,[eax+esi*4-0x12c]
add edx,DWORD PTR [eax+esi*4-0x12c]
sub edx,DWORD PTR [eax+esi*4-0x12c]
cmp edx,DWORD PTR [eax+esi*4-0x12c]
imul edx,DWORD PTR [eax+esi*4-0x12c]
into
push DWORD PTR [eax+esi*4-0x12c]
jmp DWORD PTR [eax+esi*4-0x12c]
mov DWORD PTR [eax+esi*4-0x12c],0x12345
fild DWORD PTR [eax+esi*4-0x12c]
fwait
fld QWORD PTR [eax+esi*4-0x12c]
fwait
fstp QWORD PTR [eax+esi*4-0x12c]
fwait
mov edx,DWORD PTR [eax+esi*8]
mov DWORD PTR [eax+esi*8],edx
lea edx,[eax+esi*8]
add edx,DWORD PTR [eax+esi*8]
sub edx,DWORD PTR [eax+esi*8]
cmp edx,DWORD PTR [eax+esi*8]
imul edx,DWORD PTR [eax+esi*8]
into
push DWORD PTR [eax+esi*8]
jmp DWORD PTR [eax+esi*8]
mov DWORD PTR [eax+esi*8],0x12345
fild DWORD PTR [eax+esi*8]
fwait
fld QWORD PTR [eax+esi*8]
fwait
fstp QWORD PTR [eax+esi*8]
fwait
mov edx,DWORD PTR [eax+esi*8+0x10]
mov DWORD PTR [eax+esi*8+0x10],edx
lea edx,[eax+esi*8+0x10]
add edx,DWORD PTR [eax+esi*8+0x10]
sub edx,DWORD PTR [eax+esi*8+0x10]
cmp edx,DWORD PTR [eax+esi*8+0x10]
imul edx,DWORD PTR [eax+esi*8+0x10]
into
push DWORD PTR [eax+esi*8+0x10]
jmp DWORD PTR [eax+esi*8+0x10]
mov DWORD PTR [eax+esi*8+0x10],0x12345
fild DWORD PTR [eax+esi*8+0x10]
fwait
fld QWORD PTR [eax+esi*8+0x10]
fwait
fstp QWORD PTR [eax+esi*8+0x10]
fwait
mov edx,DWORD PTR [eax+esi*8-0x12c]
mov DWORD PTR [eax+esi*8-0x12c],edx
lea edx,[eax+esi*8-0x12c]
add edx,DWORD PTR [eax+esi*8-0x12c]
sub edx,DWORD PTR [eax+esi*8-0x12c]
cmp edx,DWORD PTR [eax+esi*8-0x12c]
imul edx,DWORD PTR [eax+esi*8-0x12c]
into
push DWORD PTR [eax+esi*8-0x12c]
jmp DWORD PTR [eax+esi*8-0x12c]
mov DWORD PTR [eax+esi*8-0x12c],0x12345
fild DWORD PTR [eax+esi*8-0x12c]
fwait
fld QWORD PTR [eax+esi*8-0x12c]
fwait
fstp QWORD PTR [eax+esi*8-0x12c]
fwait
mov edx,DWORD PTR [eax+eax*1]
mov DWORD PTR [eax+eax*1],edx
lea edx,[eax+eax*1]
add edx,DWORD PTR [eax+eax*1]
sub edx,DWORD PTR [eax+eax*1]
cmp edx,DWORD PTR [eax+eax*1]
imul edx,DWORD PTR [eax+eax*1]
into
push DWORD PTR [eax+eax*1]
jmp DWORD PTR [eax+eax*1]
mov DWORD PTR [eax+eax*1],0x12345
fild DWORD PTR [eax+eax*1]
fwait
fld QWORD PTR [eax+eax*1]
fwait
fstp QWORD PTR [eax+eax*1]
fwait
mov edx,DWORD PTR [eax+eax*1+0x10]
mov DWORD PTR [eax+eax*1+0x10],edx
lea edx,[eax+eax*1+0x10]
add edx,DWORD PTR [eax+eax*1+0x10]
sub edx,DWORD PTR [eax+eax*1+0x10]
cmp edx,DWORD PTR [eax+eax*1+0x10]
imul edx,DWORD PTR [eax+eax*1+0x10]
into
push DWORD PTR [eax+eax*1+0x10]
jmp DWORD PTR [eax+eax*1+0x10]
mov DWORD PTR [eax+eax*1+0x10],0x12345
fild DWORD PTR [eax+eax*1+0x10]
fwait
fld QWORD PTR [eax+eax*1+0x10]
fwait
fstp QWORD PTR [eax+eax*1+0x10]
fwait
mov edx,DWORD PTR [eax+eax*1-0x12c]
mov DWORD PTR [eax+eax*1-0x12c],edx
lea edx,[eax+eax*1-0x12c]
add edx,DWORD PTR [eax+eax*1-0x12c]
sub edx,DWORD PTR [eax+eax*1-0x12c]
cmp edx,DWORD PTR [eax+eax*1-0x12c]
imul edx,DWORD PTR [eax+eax*1-0x12c]
into
push DWORD PTR [eax+eax*1-0x12c]
jmp DWORD PTR [eax+eax*1-0x12c]
mov DWORD PTR [eax+eax*1-0x12c],0x12345
fild DWORD PTR [eax+eax*1-0x12c]
fwait
fld QWORD PTR [eax+eax*1-0x12c]
fwait
fstp QWORD PTR [eax+eax*1-0x12c]
fwait
mov edx,DWORD PTR [eax+eax*2]
mov DWORD PTR [eax+eax*2],edx
lea edx,[eax+eax*2]
add edx,DWORD PTR [eax+eax*2]
sub edx,DWORD PTR [eax+eax*2]
cmp edx,DWORD PTR [eax+eax*2]
imul edx,DWORD PTR [eax+eax*2]
into
push DWORD PTR [eax+eax*2]
jmp DWORD PTR [eax+eax*2]
mov DWORD PTR [eax+eax*2],0x12345
fild DWORD PTR [eax+eax*2]
fwait
fld QWORD PTR [eax+eax*2]
fwait
fstp QWORD PTR [eax+eax*2]
fwait
mov edx,DWORD PTR [eax+eax*2+0x10]
mov DWORD PTR [eax+eax*2+0x10],edx
lea edx,[eax+eax*2+0x10]
add edx,DWORD PTR [eax+eax*2+0x10]
sub edx,DWORD PTR [eax+eax*2+0x10]
cmp edx,DWORD PTR [eax+eax*2+0x10]
imul edx,DWORD PTR [eax+eax*2+0x10]
into
push DWORD PTR [eax+eax*2+0x10]
jmp DWORD PTR [eax+eax*2+0x10]
mov DWORD PTR [eax+eax*2+0x10],0x12345
fild DWORD PTR [eax+eax*2+0x10]
fwait
fld QWORD PTR [eax+eax*2+0x10]
fwait
fstp QWORD PTR [eax+eax*2+0x10]
fwait
mov edx,DWORD PTR [eax+eax*2-0x12c]
mov DWORD PTR [eax+eax*2-0x12c],edx
lea edx,[eax+eax*2-0x12c]
add edx,DWORD PTR [eax+eax*2-0x12c]
sub edx,DWORD PTR [eax+eax*2-0x12c]
cmp edx,DWORD PTR [eax+eax*2-0x12c]
imul edx,DWORD PTR [eax+eax*2-0x12c]
into
push DWORD PTR [eax+eax*2-0x12c]
jmp DWORD PTR [eax+eax*2-0x12c]
mov DWORD PTR [eax+eax*2-0x12c],0x12345
fild DWORD PTR [eax+eax*2-0x12c]
fwait
fld QWORD PTR [eax+eax*2-0x12c]
fwait
fstp QWORD PTR [eax+eax*2-0x12c]
fwait
mov edx,DWORD PTR [eax+eax*4]
mov DWORD PTR [eax+eax*4],edx
lea edx,[eax+eax*4]
add edx,DWORD PTR [eax+eax*4]
sub edx,DWORD PTR [eax+eax*4]
cmp edx,DWORD PTR [eax+eax*4]
imul edx,DWORD PTR [eax+eax*4]
into
push DWORD PTR [eax+eax*4]
jmp DWORD PTR [eax+eax*4]
mov DWORD PTR [eax+eax*4],0x12345
fild DWORD PTR [eax+eax*4]
fwait
fld QWORD PTR [eax+eax*4]
fwait
fstp QWORD PTR [eax+eax*4]
fwait
mov edx,DWORD PTR [eax+eax*4+0x10]
mov DWORD PTR [eax+eax*4+0x10],edx
lea edx,[eax+eax*4+0x10]
add edx,DWORD PTR [eax+eax*4+0x10]
sub edx,DWORD PTR [eax+eax*4+0x10]
cmp edx,DWORD PTR [eax+eax*4+0x10]
imul edx,DWORD PTR [eax+eax*4+0x10]
into
push DWORD PTR [eax+eax*4+0x10]
jmp DWORD PTR [eax+eax*4+0x10]
mov DWORD PTR [eax+eax*4+0x10],0x12345
fild DWORD PTR [eax+eax*4+0x10]
fwait
fld QWORD PTR [eax+eax*4+0x10]
fwait
fstp QWORD PTR [eax+eax*4+0x10]
fwait
mov edx,DWORD PTR [eax+eax*4-0x12c]
mov DWORD PTR [eax+eax*4-0x12c],edx
lea edx,[eax+eax*4-0x12c]
add edx,DWORD PTR [eax+eax*4-0x12c]
sub edx,DWORD PTR [eax+eax*4-0x12c]
cmp edx,DWORD PTR [eax+eax*4-0x12c]
imul edx,DWORD PTR [eax+eax*4-0x12c]
into
push DWORD PTR [eax+eax*4-0x12c]
jmp DWORD PTR [eax+eax*4-0x12c]
mov DWORD PTR [eax+eax*4-0x12c],0x12345
fild DWORD PTR [eax+eax*4-0x12c]
fwait
fld QWORD PTR [eax+eax*4-0x12c]
fwait
fstp QWORD PTR [eax+eax*4-0x12c]
fwait
mov edx,DWORD PTR [eax+eax*8]
mov DWORD PTR [eax+eax*8],edx
lea edx,[eax+eax*8]
add edx,DWORD PTR [eax+eax*8]
sub edx,DWORD PTR [eax+eax*8]
cmp edx,DWORD PTR [eax+eax*8]
imul edx,DWORD PTR [eax+eax*8]
into
push DWORD PTR [eax+eax*8]
jmp DWORD PTR [eax+eax*8]
mov DWORD PTR [eax+eax*8],0x12345
fild DWORD PTR [eax+eax*8]
fwait
fld QWORD PTR [eax+eax*8]
fwait
fstp QWORD PTR [eax+eax*8]
fwait
mov edx,DWORD PTR [eax+eax*8+0x10]
mov DWORD PTR [eax+eax*8+0x10],edx
lea edx,[eax+eax*8+0x10]
add edx,DWORD PTR [eax+eax*8+0x10]
sub edx,DWORD PTR [eax+eax*8+0x10]
cmp edx,DWORD PTR [eax+eax*8+0x10]
imul edx,DWORD PTR [eax+eax*8+0x10]
into
push DWORD PTR [eax+eax*8+0x10]
jmp DWORD PTR [eax+eax*8+0x10]
mov DWORD PTR [eax+eax*8+0x10],0x12345
fild DWORD PTR [eax+eax*8+0x10]
fwait
fld QWORD PTR [eax+eax*8+0x10]
fwait
fstp QWORD PTR [eax+eax*8+0x10]
fwait
mov edx,DWORD PTR [eax+eax*8-0x12c]
mov DWORD PTR [eax+eax*8-0x12c],edx
lea edx,[eax+eax*8-0x12c]
add edx,DWORD PTR [eax+eax*8-0x12c]
sub edx,DWORD PTR [eax+eax*8-0x12c]
cmp edx,DWORD PTR [eax+eax*8-0x12c]
imul edx,DWORD PTR [eax+eax*8-0x12c]
into
push DWORD PTR [eax+eax*8-0x12c]
jmp DWORD PTR [eax+eax*8-0x12c]
mov DWORD PTR [eax+eax*8-0x12c],0x12345
fild DWORD PTR [eax+eax*8-0x12c]
fwait
fld QWORD PTR [eax+eax*8-0x12c]
fwait
fstp QWORD PTR [eax+eax*8-0x12c]
fwait
mov edx,DWORD PTR [esp+ecx*1]
mov DWORD PTR [esp+ecx*1],edx
lea edx,[esp+ecx*1]
add edx,DWORD PTR [esp+ecx*1]
sub edx,DWORD PTR [esp+ecx*1]
cmp edx,DWORD PTR [esp+ecx*1]
imul edx,DWORD PTR [esp+ecx*1]
into
push DWORD PTR [esp+ecx*1]
jmp DWORD PTR [esp+ecx*1]
mov DWORD PTR [esp+ecx*1],0x12345
fild DWORD PTR [esp+ecx*1]
fwait
fld QWORD PTR [esp+ecx*1]
fwait
fstp QWORD PTR [esp+ecx*1]
fwait
mov edx,DWORD PTR [esp+ecx*1+0x10]
mov DWORD PTR [esp+ecx*1+0x10],edx
lea edx,[esp+ecx*1+0x10]
add edx,DWORD PTR [esp+ecx*1+0x10]
sub edx,DWORD PTR [esp+ecx*1+0x10]
cmp edx,DWORD PTR [esp+ecx*1+0x10]
imul edx,DWORD PTR [esp+ecx*1+0x10]
into
push DWORD PTR [esp+ecx*1+0x10]
jmp DWORD PTR [esp+ecx*1+0x10]
mov DWORD PTR [esp+ecx*1+0x10],0x12345
fild DWORD PTR [esp+ecx*1+0x10]
fwait
fld QWORD PTR [esp+ecx*1+0x10]
fwait
fstp QWORD PTR [esp+ecx*1+0x10]
fwait
mov edx,DWORD PTR [esp+ecx*1-0x12c]
mov DWORD PTR [esp+ecx*1-0x12c],edx
lea edx,[esp+ecx*1-0x12c]
add edx,DWORD PTR [esp+ecx*1-0x12c]
sub edx,DWORD PTR [esp+ecx*1-0x12c]
cmp edx,DWORD PTR [esp+ecx*1-0x12c]
imul edx,DWORD PTR [esp+ecx*1-0x12c]
into
push DWORD PTR [esp+ecx*1-0x12c]
jmp DWORD PTR [esp+ecx*1-0x12c]
mov DWORD PTR [esp+ecx*1-0x12c],0x12345
fild DWORD PTR [esp+ecx*1-0x12c]
fwait
fld QWORD PTR [esp+ecx*1-0x12c]
fwait
fstp QWORD PTR [esp+ecx*1-0x12c]
fwait
mov edx,DWORD PTR [esp+ecx*2]
mov DWORD PTR [esp+ecx*2],edx
lea edx,[esp+ecx*2]
add edx,DWORD PTR [esp+ecx*2]
sub edx,DWORD PTR [esp+ecx*2]
cmp edx,DWORD PTR [esp+ecx*2]
imul edx,DWORD PTR [esp+ecx*2]
into
push DWORD PTR [esp+ecx*2]
jmp DWORD PTR [esp+ecx*2]
mov DWORD PTR [esp+ecx*2],0x12345
fild DWORD PTR [esp+ecx*2]
fwait
fld QWORD PTR [esp+ecx*2]
fwait
fstp QWORD PTR [esp+ecx*2]
fwait
mov edx,DWORD PTR [esp+ecx*2+0x10]
mov DWORD PTR [esp+ecx*2+0x10],edx
lea edx,[esp+ecx*2+0x10]
add edx,DWORD PTR [esp+ecx*2+0x10]
sub edx,DWORD PTR [esp+ecx*2+0x10]
cmp edx,DWORD PTR [esp+ecx*2+0x10]
imul edx,DWORD PTR [esp+ecx*2+0x10]
into
push DWORD PTR [esp+ecx*2+0x10]
jmp DWORD PTR [esp+ecx*2+0x10]
mov DWORD PTR [esp+ecx*2+0x10],0x12345
fild DWORD PTR [esp+ecx*2+0x10]
fwait
fld QWORD PTR [esp+ecx*2+0x10]
fwait
fstp QWORD PTR [esp+ecx*2+0x10]
fwait
mov edx,DWORD PTR [esp+ecx*2-0x12c]
mov DWORD PTR [esp+ecx*2-0x12c],edx
lea edx,[esp+ecx*2-0x12c]
add edx,DWORD PTR [esp+ecx*2-0x12c]
sub edx,DWORD PTR [esp+ecx*2-0x12c]
cmp edx,DWORD PTR [esp+ecx*2-0x12c]
imul edx,DWORD PTR [esp+ecx*2-0x12c]
into
push DWORD PTR [esp+ecx*2-0x12c]
jmp DWORD PTR [esp+ecx*2-0x12c]
mov DWORD PTR [esp+ecx*2-0x12c],0x12345
fild DWORD PTR [esp+ecx*2-0x12c]
fwait
fld QWORD PTR [esp+ecx*2-0x12c]
fwait
fstp QWORD PTR [esp+ecx*2-0x12c]
fwait
mov edx,DWORD PTR [esp+ecx*4]
mov DWORD PTR [esp+ecx*4],edx
lea edx,[esp+ecx*4]
add edx,DWORD PTR [esp+ecx*4]
sub edx,DWORD PTR [esp+ecx*4]
cmp edx,DWORD PTR [esp+ecx*4]
imul edx,DWORD PTR [esp+ecx*4]
into
push DWORD PTR [esp+ecx*4]
jmp DWORD PTR [esp+ecx*4]
mov DWORD PTR [esp+ecx*4],0x12345
fild DWORD PTR [esp+ecx*4]
fwait
fld QWORD PTR [esp+ecx*4]
fwait
fstp QWORD PTR [esp+ecx*4]
fwait
mov edx,DWORD PTR [esp+ecx*4+0x10]
mov DWORD PTR [esp+ecx*4+0x10],edx
lea edx,[esp+ecx*4+0x10]
add edx,DWORD PTR [esp+ecx*4+0x10]
sub edx,DWORD PTR [esp+ecx*4+0x10]
cmp edx,DWORD PTR [esp+ecx*4+0x10]
imul edx,DWORD PTR [esp+ecx*4+0x10]
into
push DWORD PTR [esp+ecx*4+0x10]
jmp DWORD PTR [esp+ecx*4+0x10]
mov DWORD PTR [esp+ecx*4+0x10],0x12345
fild DWORD PTR [esp+ecx*4+0x10]
fwait
fld QWORD PTR [esp+ecx*4+0x10]
fwait
fstp QWORD PTR [esp+ecx*4+0x10]
fwait
mov edx,DWORD PTR [esp+ecx*4-0x12c]
mov DWORD PTR [esp+ecx*4-0x12c],edx
lea edx,[esp+ecx*4-0x12c]
add edx,DWORD PTR [esp+ecx*4-0x12c]
sub edx,DWORD PTR [esp+ecx*4-0x12c]
cmp edx,DWORD PTR [esp+ecx*4-0x12c]
imul edx,DWORD PTR [esp+ecx*4-0x12c]
into
push DWORD PTR [esp+ecx*4-0x12c]
jmp DWORD PTR [esp+ecx*4-0x12c]
mov DWORD PTR [esp+ecx*4-0x12c],0x12345
fild DWORD PTR [esp+ecx*4-0x12c]
fwait
fld QWORD PTR [esp+ecx*4-0x12c]
fwait
fstp QWORD PTR [esp+ecx*4-0x12c]
fwait
mov edx,DWORD PTR [esp+ecx*8]
mov DWORD PTR [esp+ecx*8],edx
lea edx,[esp+ecx*8]
add edx,DWORD PTR [esp+ecx*8]
sub edx,DWORD PTR [esp+ecx*8]
cmp edx,DWORD PTR [esp+ecx*8]
imul edx,DWORD PTR [esp+ecx*8]
into
push DWORD PTR [esp+ecx*8]
jmp DWORD PTR [esp+ecx*8]
mov DWORD PTR [esp+ecx*8],0x12345
fild DWORD PTR [esp+ecx*8]
fwait
fld QWORD PTR [esp+ecx*8]
fwait
fstp QWORD PTR [esp+ecx*8]
fwait
mov edx,DWORD PTR [esp+ecx*8+0x10]
mov DWORD PTR [esp+ecx*8+0x10],edx
lea edx,[esp+ecx*8+0x10]
add edx,DWORD PTR [esp+ecx*8+0x10]
sub edx,DWORD PTR [esp+ecx*8+0x10]
cmp edx,DWORD PTR [esp+ecx*8+0x10]
imul edx,DWORD PTR [esp+ecx*8+0x10]
into
push DWORD PTR [esp+ecx*8+0x10]
jmp DWORD PTR [esp+ecx*8+0x10]
mov DWORD PTR [esp+ecx*8+0x10],0x12345
fild DWORD PTR [esp+ecx*8+0x10]
fwait
fld QWORD PTR [esp+ecx*8+0x10]
fwait
fstp QWORD PTR [esp+ecx*8+0x10]
fwait
mov edx,DWORD PTR [esp+ecx*8-0x12c]
mov DWORD PTR [esp+ecx*8-0x12c],edx
lea edx,[esp+ecx*8-0x12c]
add edx,DWORD PTR [esp+ecx*8-0x12c]
sub edx,DWORD PTR [esp+ecx*8-0x12c]
cmp edx,DWORD PTR [esp+ecx*8-0x12c]
imul edx,DWORD PTR [esp+ecx*8-0x12c]
into
push DWORD PTR [esp+ecx*8-0x12c]
jmp DWORD PTR [esp+ecx*8-0x12c]
mov DWORD PTR [esp+ecx*8-0x12c],0x12345
fild DWORD PTR [esp+ecx*8-0x12c]
fwait
fld QWORD PTR [esp+ecx*8-0x12c]
fwait
fstp QWORD PTR [esp+ecx*8-0x12c]
fwait
mov edx,DWORD PTR [esp+ebp*1]
mov DWORD PTR [esp+ebp*1],edx
lea edx,[esp+ebp*1]
add edx,DWORD PTR [esp+ebp*1]
sub edx,DWORD PTR [esp+ebp*1]
cmp edx,DWORD PTR [esp+ebp*1]
imul edx,DWORD PTR [esp+ebp*1]
into
push DWORD PTR [esp+ebp*1]
jmp DWORD PTR [esp+ebp*1]
mov DWORD PTR [esp+ebp*1],0x12345
fild DWORD PTR [esp+ebp*1]
fwait
fld QWORD PTR [esp+ebp*1]
fwait
fstp QWORD PTR [esp+ebp*1]
fwait
mov edx,DWORD PTR [esp+ebp*1+0x10]
mov DWORD PTR [esp+ebp*1+0x10],edx
lea edx,[esp+ebp*1+0x10]
add edx,DWORD PTR [esp+ebp*1+0x10]
sub edx,DWORD PTR [esp+ebp*1+0x10]
cmp edx,DWORD PTR [esp+ebp*1+0x10]
imul edx,DWORD PTR [esp+ebp*1+0x10]
into
push DWORD PTR [esp+ebp*1+0x10]
jmp DWORD PTR [esp+ebp*1+0x10]
mov DWORD PTR [esp+ebp*1+0x10],0x12345
fild DWORD PTR [esp+ebp*1+0x10]
fwait
fld QWORD PTR [esp+ebp*1+0x10]
fwait
fstp QWORD PTR [esp+ebp*1+0x10]
fwait
mov edx,DWORD PTR [esp+ebp*1-0x12c]
mov DWORD PTR [esp+ebp*1-0x12c],edx
lea edx,[esp+ebp*1-0x12c]
add edx,DWORD PTR [esp+ebp*1-0x12c]
sub edx,DWORD PTR [esp+ebp*1-0x12c]
cmp edx,DWORD PTR [esp+ebp*1-0x12c]
imul edx,DWORD PTR [esp+ebp*1-0x12c]
into
push DWORD PTR [esp+ebp*1-0x12c]
jmp DWORD PTR [esp+ebp*1-0x12c]
mov DWORD PTR [esp+ebp*1-0x12c],0x12345
fild DWORD PTR [esp+ebp*1-0x12c]
fwait
fld QWORD PTR [esp+ebp*1-0x12c]
fwait
fstp QWORD PTR [esp+ebp*1-0x12c]
fwait
mov edx,DWORD PTR [esp+ebp*2]
mov DWORD PTR [esp+ebp*2],edx
lea edx,[esp+ebp*2]
add edx,DWORD PTR [esp+ebp*2]
sub edx,DWORD PTR [esp+ebp*2]
cmp edx,DWORD PTR [esp+ebp*2]
imul edx,DWORD PTR [esp+ebp*2]
into
push DWORD PTR [esp+ebp*2]
jmp DWORD PTR [esp+ebp*2]
mov DWORD PTR [esp+ebp*2],0x12345
fild DWORD PTR [esp+ebp*2]
fwait
fld QWORD PTR [esp+ebp*2]
fwait
fstp QWORD PTR [esp+ebp*2]
fwait
mov edx,DWORD PTR [esp+ebp*2+0x10]
mov DWORD PTR [esp+ebp*2+0x10],edx
lea edx,[esp+ebp*2+0x10]
add edx,DWORD PTR [esp+ebp*2+0x10]
sub edx,DWORD PTR [esp+ebp*2+0x10]
cmp edx,DWORD PTR [esp+ebp*2+0x10]
imul edx,DWORD PTR [esp+ebp*2+0x10]
into
push DWORD PTR [esp+ebp*2+0x10]
jmp DWORD PTR [esp+ebp*2+0x10]
mov DWORD PTR [esp+ebp*2+0x10],0x12345
fild DWORD PTR [esp+ebp*2+0x10]
fwait
fld QWORD PTR [esp+ebp*2+0x10]
fwait
fstp QWORD PTR [esp+ebp*2+0x10]
fwait
mov edx,DWORD PTR [esp+ebp*2-0x12c]
mov DWORD PTR [esp+ebp*2-0x12c],edx
lea edx,[esp+ebp*2-0x12c]
add edx,DWORD PTR [esp+ebp*2-0x12c]
sub edx,DWORD PTR [esp+ebp*2-0x12c]
cmp edx,DWORD PTR [esp+ebp*2-0x12c]
imul edx,DWORD PTR [esp+ebp*2-0x12c]
into
push DWORD PTR [esp+ebp*2-0x12c]
jmp DWORD PTR [esp+ebp*2-0x12c]
mov DWORD PTR [esp+ebp*2-0x12c],0x12345
fild DWORD PTR [esp+ebp*2-0x12c]
fwait
fld QWORD PTR [esp+ebp*2-0x12c]
fwait
fstp QWORD PTR [esp+ebp*2-0x12c]
fwait
mov edx,DWORD PTR [esp+ebp*4]
mov DWORD PTR [esp+ebp*4],edx
lea edx,[esp+ebp*4]
add edx,DWORD PTR [esp+ebp*4]
sub edx,DWORD PTR [esp+ebp*4]
cmp edx,DWORD PTR [esp+ebp*4]
imul edx,DWORD PTR [esp+ebp*4]
into
push DWORD PTR [esp+ebp*4]
jmp DWORD PTR [esp+ebp*4]
mov DWORD PTR [esp+ebp*4],0x12345
fild DWORD PTR [esp+ebp*4]
fwait
fld QWORD PTR [esp+ebp*4]
fwait
fstp QWORD PTR [esp+ebp*4]
fwait
mov edx,DWORD PTR [esp+ebp*4+0x10]
mov DWORD PTR [esp+ebp*4+0x10],edx
lea edx,[esp+ebp*4+0x10]
add edx,DWORD PTR [esp+ebp*4+0x10]
sub edx,DWORD PTR [esp+ebp*4+0x10]
cmp edx,DWORD PTR [esp+ebp*4+0x10]
imul edx,DWORD PTR [esp+ebp*4+0x10]
into
push DWORD PTR [esp+ebp*4+0x10]
jmp DWORD PTR [esp+ebp*4+0x10]
mov DWORD PTR [esp+ebp*4+0x10],0x12345
fild DWORD PTR [esp+ebp*4+0x10]
fwait
fld QWORD PTR [esp+ebp*4+0x10]
fwait
fstp QWORD PTR [esp+ebp*4+0x10]
fwait
mov edx,DWORD PTR [esp+ebp*4-0x12c]
mov DWORD PTR [esp+ebp*4-0x12c],edx
lea edx,[esp+ebp*4-0x12c]
add edx,DWORD PTR [esp+ebp*4-0x12c]
sub edx,DWORD PTR [esp+ebp*4-0x12c]
cmp edx,DWORD PTR [esp+ebp*4-0x12c]
imul edx,DWORD PTR [esp+ebp*4-0x12c]
into
push DWORD PTR [esp+ebp*4-0x12c]
jmp DWORD PTR [esp+ebp*4-0x12c]
mov DWORD PTR [esp+ebp*4-0x12c],0x12345
fild DWORD PTR [esp+ebp*4-0x12c]
fwait
fld QWORD PTR [esp+ebp*4-0x12c]
fwait
fstp QWORD PTR [esp+ebp*4-0x12c]
fwait
mov edx,DWORD PTR [esp+ebp*8]
mov DWORD PTR [esp+ebp*8],edx
lea edx,[esp+ebp*8]
add edx,DWORD PTR [esp+ebp*8]
sub edx,DWORD PTR [esp+ebp*8]
cmp edx,DWORD PTR [esp+ebp*8]
imul edx,DWORD PTR [esp+ebp*8]
into
push DWORD PTR [esp+ebp*8]
jmp DWORD PTR [esp+ebp*8]
mov DWORD PTR [esp+ebp*8],0x12345
fild DWORD PTR [esp+ebp*8]
fwait
fld QWORD PTR [esp+ebp*8]
fwait
fstp QWORD PTR [esp+ebp*8]
fwait
mov edx,DWORD PTR [esp+ebp*8+0x10]
mov DWORD PTR [esp+ebp*8+0x10],edx
lea edx,[esp+ebp*8+0x10]
add edx,DWORD PTR [esp+ebp*8+0x10]
sub edx,DWORD PTR [esp+ebp*8+0x10]
cmp edx,DWORD PTR [esp+ebp*8+0x10]
imul edx,DWORD PTR [esp+ebp*8+0x10]
into
push DWORD PTR [esp+ebp*8+0x10]
jmp DWORD PTR [esp+ebp*8+0x10]
mov DWORD PTR [esp+ebp*8+0x10],0x12345
fild DWORD PTR [esp+ebp*8+0x10]
fwait
fld QWORD PTR [esp+ebp*8+0x10]
fwait
fstp QWORD PTR [esp+ebp*8+0x10]
fwait
mov edx,DWORD PTR [esp+ebp*8-0x12c]
mov DWORD PTR [esp+ebp*8-0x12c],edx
lea edx,[esp+ebp*8-0x12c]
add edx,DWORD PTR [esp+ebp*8-0x12c]
sub edx,DWORD PTR [esp+ebp*8-0x12c]
cmp edx,DWORD PTR [esp+ebp*8-0x12c]
imul edx,DWORD PTR [esp+ebp*8-0x12c]
into
push DWORD PTR [esp+ebp*8-0x12c]
jmp DWORD PTR [esp+ebp*8-0x12c]
mov DWORD PTR [esp+ebp*8-0x12c],0x12345
fild DWORD PTR [esp+ebp*8-0x12c]
fwait
fld QWORD PTR [esp+ebp*8-0x12c]
fwait
fstp QWORD PTR [esp+ebp*8-0x12c]
fwait
mov edx,DWORD PTR [esp+esi*1]
mov DWORD PTR [esp+esi*1],edx
lea edx,[esp+esi*1]
add edx,DWORD PTR [esp+esi*1]
sub edx,DWORD PTR [esp+esi*1]
cmp edx,DWORD PTR [esp+esi*1]
imul edx,DWORD PTR [esp+esi*1]
into
push DWORD PTR [esp+esi*1]
jmp DWORD PTR [esp+esi*1]
mov DWORD PTR [esp+esi*1],0x12345
fild DWORD PTR [esp+esi*1]
fwait
fld QWORD PTR [esp+esi*1]
fwait
fstp QWORD PTR [esp+esi*1]
fwait
mov edx,DWORD PTR [esp+esi*1+0x10]
mov DWORD PTR [esp+esi*1+0x10],edx
lea edx,[esp+esi*1+0x10]
add edx,DWORD PTR [esp+esi*1+0x10]
sub edx,DWORD PTR [esp+esi*1+0x10]
cmp edx,DWORD PTR [esp+esi*1+0x10]
imul edx,DWORD PTR [esp+esi*1+0x10]
into
push DWORD PTR [esp+esi*1+0x10]
jmp DWORD PTR [esp+esi*1+0x10]
mov DWORD PTR [esp+esi*1+0x10],0x12345
fild DWORD PTR [esp+esi*1+0x10]
fwait
fld QWORD PTR [esp+esi*1+0x10]
fwait
fstp QWORD PTR [esp+esi*1+0x10]
fwait
mov edx,DWORD PTR [esp+esi*1-0x12c]
mov DWORD PTR [esp+esi*1-0x12c],edx
lea edx,[esp+esi*1-0x12c]
add edx,DWORD PTR [esp+esi*1-0x12c]
sub edx,DWORD PTR [esp+esi*1-0x12c]
cmp edx,DWORD PTR [esp+esi*1-0x12c]
imul edx,DWORD PTR [esp+esi*1-0x12c]
into
push DWORD PTR [esp+esi*1-0x12c]
jmp DWORD PTR [esp+esi*1-0x12c]
mov DWORD PTR [esp+esi*1-0x12c],0x12345
fild DWORD PTR [esp+esi*1-0x12c]
fwait
fld QWORD PTR [esp+esi*1-0x12c]
fwait
fstp QWORD PTR [esp+esi*1-0x12c]
fwait
mov edx,DWORD PTR [esp+esi*2]
mov DWORD PTR [esp+esi*2],edx
lea edx,[esp+esi*2]
add edx,DWORD PTR [esp+esi*2]
sub edx,DWORD PTR [esp+esi*2]
cmp edx,DWORD PTR [esp+esi*2]
imul edx,DWORD PTR [esp+esi*2]
into
push DWORD PTR [esp+esi*2]
jmp DWORD PTR [esp+esi*2]
mov DWORD PTR [esp+esi*2],0x12345
fild DWORD PTR [esp+esi*2]
fwait
fld QWORD PTR [esp+esi*2]
fwait
fstp QWORD PTR [esp+esi*2]
fwait
mov edx,DWORD PTR [esp+esi*2+0x10]
mov DWORD PTR [esp+esi*2+0x10],edx
lea edx,[esp+esi*2+0x10]
add edx,DWORD PTR [esp+esi*2+0x10]
sub edx,DWORD PTR [esp+esi*2+0x10]
cmp edx,DWORD PTR [esp+esi*2+0x10]
imul edx,DWORD PTR [esp+esi*2+0x10]
into
push DWORD PTR [esp+esi*2+0x10]
jmp DWORD PTR [esp+esi*2+0x10]
mov DWORD PTR [esp+esi*2+0x10],0x12345
fild DWORD PTR [esp+esi*2+0x10]
fwait
fld QWORD PTR [esp+esi*2+0x10]
fwait
fstp QWORD PTR [esp+esi*2+0x10]
fwait
mov edx,DWORD PTR [esp+esi*2-0x12c]
mov DWORD PTR [esp+esi*2-0x12c],edx
lea edx,[esp+esi*2-0x12c]
add edx,DWORD PTR [esp+esi*2-0x12c]
sub edx,DWORD PTR [esp+esi*2-0x12c]
cmp edx,DWORD PTR [esp+esi*2-0x12c]
imul edx,DWORD PTR [esp+esi*2-0x12c]
into
push DWORD PTR [esp+esi*2-0x12c]
jmp DWORD PTR [esp+esi*2-0x12c]
mov DWORD PTR [esp+esi*2-0x12c],0x12345
fild DWORD PTR [esp+esi*2-0x12c]
fwait
fld QWORD PTR [esp+esi*2-0x12c]
fwait
fstp QWORD PTR [esp+esi*2-0x12c]
fwait
mov edx,DWORD PTR [esp+esi*4]
mov DWORD PTR [esp+esi*4],edx
lea edx,[esp+esi*4]
add edx,DWORD PTR [esp+esi*4]
sub edx,DWORD PTR [esp+esi*4]
cmp edx,DWORD PTR [esp+esi*4]
imul edx,DWORD PTR [esp+esi*4]
into
push DWORD PTR [esp+esi*4]
jmp DWORD PTR [esp+esi*4]
mov DWORD PTR [esp+esi*4],0x12345
fild DWORD PTR [esp+esi*4]
fwait
fld QWORD PTR [esp+esi*4]
fwait
fstp QWORD PTR [esp+esi*4]
fwait
mov edx,DWORD PTR [esp+esi*4+0x10]
mov DWORD PTR [esp+esi*4+0x10],edx
lea edx,[esp+esi*4+0x10]
add edx,DWORD PTR [esp+esi*4+0x10]
sub edx,DWORD PTR [esp+esi*4+0x10]
cmp edx,DWORD PTR [esp+esi*4+0x10]
imul edx,DWORD PTR [esp+esi*4+0x10]
into
push DWORD PTR [esp+esi*4+0x10]
jmp DWORD PTR [esp+esi*4+0x10]
mov DWORD PTR [esp+esi*4+0x10],0x12345
fild DWORD PTR [esp+esi*4+0x10]
fwait
fld QWORD PTR [esp+esi*4+0x10]
fwait
fstp QWORD PTR [esp+esi*4+0x10]
fwait
mov edx,DWORD PTR [esp+esi*4-0x12c]
mov DWORD PTR [esp+esi*4-0x12c],edx
lea edx,[esp+esi*4-0x12c]
add edx,DWORD PTR [esp+esi*4-0x12c]
sub edx,DWORD PTR [esp+esi*4-0x12c]
cmp edx,DWORD PTR [esp+esi*4-0x12c]
imul edx,DWORD PTR [esp+esi*4-0x12c]
into
push DWORD PTR [esp+esi*4-0x12c]
jmp DWORD PTR [esp+esi*4-0x12c]
mov DWORD PTR [esp+esi*4-0x12c],0x12345
fild DWORD PTR [esp+esi*4-0x12c]
fwait
fld QWORD PTR [esp+esi*4-0x12c]
fwait
fstp QWORD PTR [esp+esi*4-0x12c]
fwait
mov edx,DWORD PTR [esp+esi*8]
mov DWORD PTR [esp+esi*8],edx
lea edx,[esp+esi*8]
add edx,DWORD PTR [esp+esi*8]
sub edx,DWORD PTR [esp+esi*8]
cmp edx,DWORD PTR [esp+esi*8]
imul edx,DWORD PTR [esp+esi*8]
into
push DWORD PTR [esp+esi*8]
jmp DWORD PTR [esp+esi*8]
mov DWORD PTR [esp+esi*8],0x12345
fild DWORD PTR [esp+esi*8]
fwait
fld QWORD PTR [esp+esi*8]
fwait
fstp QWORD PTR [esp+esi*8]
fwait
mov edx,DWORD PTR [esp+esi*8+0x10]
mov DWORD PTR [esp+esi*8+0x10],edx
lea edx,[esp+esi*8+0x10]
add edx,DWORD PTR [esp+esi*8+0x10]
sub edx,DWORD PTR [esp+esi*8+0x10]
cmp edx,DWORD PTR [esp+esi*8+0x10]
imul edx,DWORD PTR [esp+esi*8+0x10]
into
push DWORD PTR [esp+esi*8+0x10]
jmp DWORD PTR [esp+esi*8+0x10]
mov DWORD PTR [esp+esi*8+0x10],0x12345
fild DWORD PTR [esp+esi*8+0x10]
fwait
fld QWORD PTR [esp+esi*8+0x10]
fwait
fstp QWORD PTR [esp+esi*8+0x10]
fwait
mov edx,DWORD PTR [esp+esi*8-0x12c]
mov DWORD PTR [esp+esi*8-0x12c],edx
lea edx,[esp+esi*8-0x12c]
add edx,DWORD PTR [esp+esi*8-0x12c]
sub edx,DWORD PTR [esp+esi*8-0x12c]
cmp edx,DWORD PTR [esp+esi*8-0x12c]
imul edx,DWORD PTR [esp+esi*8-0x12c]
into
push DWORD PTR [esp+esi*8-0x12c]
jmp DWORD PTR [esp+esi*8-0x12c]
mov DWORD PTR [esp+esi*8-0x12c],0x12345
fild DWORD PTR [esp+esi*8-0x12c]
fwait
fld QWORD PTR [esp+esi*8-0x12c]
fwait
fstp QWORD PTR [esp+esi*8-0x12c]
fwait
mov edx,DWORD PTR [esp+eax*1]
mov DWORD PTR [esp+eax*1],edx
lea edx,[esp+eax*1]
add edx,DWORD PTR [esp+eax*1]
sub edx,DWORD PTR [esp+eax*1]
cmp edx,DWORD PTR [esp+eax*1]
imul edx,DWORD PTR [esp+eax*1]
into
push DWORD PTR [esp+eax*1]
jmp DWORD PTR [esp+eax*1]
mov DWORD PTR [esp+eax*1],0x12345
fild DWORD PTR [esp+eax*1]
fwait
fld QWORD PTR [esp+eax*1]
fwait
fstp QWORD PTR [esp+eax*1]
fwait
mov edx,DWORD PTR [esp+eax*1+0x10]
mov DWORD PTR [esp+eax*1+0x10],edx
lea edx,[esp+eax*1+0x10]
add edx,DWORD PTR [esp+eax*1+0x10]
sub edx,DWORD PTR [esp+eax*1+0x10]
cmp edx,DWORD PTR [esp+eax*1+0x10]
imul edx,DWORD PTR [esp+eax*1+0x10]
into
push DWORD PTR [esp+eax*1+0x10]
jmp DWORD PTR [esp+eax*1+0x10]
mov DWORD PTR [esp+eax*1+0x10],0x12345
fild DWORD PTR [esp+eax*1+0x10]
fwait
fld QWORD PTR [esp+eax*1+0x10]
fwait
fstp QWORD PTR [esp+eax*1+0x10]
fwait
mov edx,DWORD PTR [esp+eax*1-0x12c]
mov DWORD PTR [esp+eax*1-0x12c],edx
lea edx,[esp+eax*1-0x12c]
add edx,DWORD PTR [esp+eax*1-0x12c]
sub edx,DWORD PTR [esp+eax*1-0x12c]
cmp edx,DWORD PTR [esp+eax*1-0x12c]
imul edx,DWORD PTR [esp+eax*1-0x12c]
into
push DWORD PTR [esp+eax*1-0x12c]
jmp DWORD PTR [esp+eax*1-0x12c]
mov DWORD PTR [esp+eax*1-0x12c],0x12345
fild DWORD PTR [esp+eax*1-0x12c]
fwait
fld QWORD PTR [esp+eax*1-0x12c]
fwait
fstp QWORD PTR [esp+eax*1-0x12c]
fwait
mov edx,DWORD PTR [esp+eax*2]
mov DWORD PTR [esp+eax*2],edx
lea edx,[esp+eax*2]
add edx,DWORD PTR [esp+eax*2]
sub edx,DWORD PTR [esp+eax*2]
cmp edx,DWORD PTR [esp+eax*2]
imul edx,DWORD PTR [esp+eax*2]
into
push DWORD PTR [esp+eax*2]
jmp DWORD PTR [esp+eax*2]
mov DWORD PTR [esp+eax*2],0x12345
fild DWORD PTR [esp+eax*2]
fwait
fld QWORD PTR [esp+eax*2]
fwait
fstp QWORD PTR [esp+eax*2]
fwait
mov edx,DWORD PTR [esp+eax*2+0x10]
mov DWORD PTR [esp+eax*2+0x10],edx
lea edx,[esp+eax*2+0x10]
add edx,DWORD PTR [esp+eax*2+0x10]
sub edx,DWORD PTR [esp+eax*2+0x10]
cmp edx,DWORD PTR [esp+eax*2+0x10]
imul edx,DWORD PTR [esp+eax*2+0x10]
into
push DWORD PTR [esp+eax*2+0x10]
jmp DWORD PTR [esp+eax*2+0x10]
mov DWORD PTR [esp+eax*2+0x10],0x12345
fild DWORD PTR [esp+eax*2+0x10]
fwait
fld QWORD PTR [esp+eax*2+0x10]
fwait
fstp QWORD PTR [esp+eax*2+0x10]
fwait
mov edx,DWORD PTR [esp+eax*2-0x12c]
mov DWORD PTR [esp+eax*2-0x12c],edx
lea edx,[esp+eax*2-0x12c]
add edx,DWORD PTR [esp+eax*2-0x12c]
sub edx,DWORD PTR [esp+eax*2-0x12c]
cmp edx,DWORD PTR [esp+eax*2-0x12c]
imul edx,DWORD PTR [esp+eax*2-0x12c]
into
push DWORD PTR [esp+eax*2-0x12c]
jmp DWORD PTR [esp+eax*2-0x12c]
mov DWORD PTR [esp+eax*2-0x12c],0x12345
fild DWORD PTR [esp+eax*2-0x12c]
fwait
fld QWORD PTR [esp+eax*2-0x12c]
fwait
fstp QWORD PTR [esp+eax*2-0x12c]
fwait
mov edx,DWORD PTR [esp+eax*4]
mov DWORD PTR [esp+eax*4],edx
lea edx,[esp+eax*4]
add edx,DWORD PTR [esp+eax*4]
sub edx,DWORD PTR [esp+eax*4]
cmp edx,DWORD PTR [esp+eax*4]
imul edx,DWORD PTR [esp+eax*4]
into
push DWORD PTR [esp+eax*4]
jmp DWORD PTR [esp+eax*4]
mov DWORD PTR [esp+eax*4],0x12345
fild DWORD PTR [esp+eax*4]
fwait
fld QWORD PTR [esp+eax*4]
fwait
fstp QWORD PTR [esp+eax*4]
fwait
mov edx,DWORD PTR [esp+eax*4+0x10]
mov DWORD PTR [esp+eax*4+0x10],edx
lea edx,[esp+eax*4+0x10]
add edx,DWORD PTR [esp+eax*4+0x10]
sub edx,DWORD PTR [esp+eax*4+0x10]
cmp edx,DWORD PTR [esp+eax*4+0x10]
imul edx,DWORD PTR [esp+eax*4+0x10]
into
push DWORD PTR [esp+eax*4+0x10]
jmp DWORD PTR [esp+eax*4+0x10]
mov DWORD PTR [esp+eax*4+0x10],0x12345
fild DWORD PTR [esp+eax*4+0x10]
fwait
fld QWORD PTR [esp+eax*4+0x10]
fwait
fstp QWORD PTR [esp+eax*4+0x10]
fwait
mov edx,DWORD PTR [esp+eax*4-0x12c]
mov DWORD PTR [esp+eax*4-0x12c],edx
lea edx,[esp+eax*4-0x12c]
add edx,DWORD PTR [esp+eax*4-0x12c]
sub edx,DWORD PTR [esp+eax*4-0x12c]
cmp edx,DWORD PTR [esp+eax*4-0x12c]
imul edx,DWORD PTR [esp+eax*4-0x12c]
into
push DWORD PTR [esp+eax*4-0x12c]
jmp DWORD PTR [esp+eax*4-0x12c]
mov DWORD PTR [esp+eax*4-0x12c],0x12345
fild DWORD PTR [esp+eax*4-0x12c]
fwait
fld QWORD PTR [esp+eax*4-0x12c]
fwait
fstp QWORD PTR [esp+eax*4-0x12c]
fwait
mov edx,DWORD PTR [esp+eax*8]
mov DWORD PTR [esp+eax*8],edx
lea edx,[esp+eax*8]
add edx,DWORD PTR [esp+eax*8]
sub edx,DWORD PTR [esp+eax*8]
cmp edx,DWORD PTR [esp+eax*8]
imul edx,DWORD PTR [esp+eax*8]
into
push DWORD PTR [esp+eax*8]
jmp DWORD PTR [esp+eax*8]
mov DWORD PTR [esp+eax*8],0x12345
fild DWORD PTR [esp+eax*8]
fwait
fld QWORD PTR [esp+eax*8]
fwait
fstp QWORD PTR [esp+eax*8]
fwait
mov edx,DWORD PTR [esp+eax*8+0x10]
mov DWORD PTR [esp+eax*8+0x10],edx
lea edx,[esp+eax*8+0x10]
add edx,DWORD PTR [esp+eax*8+0x10]
sub edx,DWORD PTR [esp+eax*8+0x10]
cmp edx,DWORD PTR [esp+eax*8+0x10]
imul edx,DWORD PTR [esp+eax*8+0x10]
into
push DWORD PTR [esp+eax*8+0x10]
jmp DWORD PTR [esp+eax*8+0x10]
mov DWORD PTR [esp+eax*8+0x10],0x12345
fild DWORD PTR [esp+eax*8+0x10]
fwait
fld QWORD PTR [esp+eax*8+0x10]
fwait
fstp QWORD PTR [esp+eax*8+0x10]
fwait
mov edx,DWORD PTR [esp+eax*8-0x12c]
mov DWORD PTR [esp+eax*8-0x12c],edx
lea edx,[esp+eax*8-0x12c]
add edx,DWORD PTR [esp+eax*8-0x12c]
sub edx,DWORD PTR [esp+eax*8-0x12c]
cmp edx,DWORD PTR [esp+eax*8-0x12c]
imul edx,DWORD PTR [esp+eax*8-0x12c]
into
push DWORD PTR [esp+eax*8-0x12c]
jmp DWORD PTR [esp+eax*8-0x12c]
mov DWORD PTR [esp+eax*8-0x12c],0x12345
fild DWORD PTR [esp+eax*8-0x12c]
fwait
fld QWORD PTR [esp+eax*8-0x12c]
fwait
fstp QWORD PTR [esp+eax*8-0x12c]
fwait
mov edx,DWORD PTR [ebp+ecx*1+0x0]
mov DWORD PTR [ebp+ecx*1+0x0],edx
lea edx,[ebp+ecx*1+0x0]
add edx,DWORD PTR [ebp+ecx*1+0x0]
sub edx,DWORD PTR [ebp+ecx*1+0x0]
cmp edx,DWORD PTR [ebp+ecx*1+0x0]
imul edx,DWORD PTR [ebp+ecx*1+0x0]
into
push DWORD PTR [ebp+ecx*1+0x0]
jmp DWORD PTR [ebp+ecx*1+0x0]
mov DWORD PTR [ebp+ecx*1+0x0],0x12345
fild DWORD PTR [ebp+ecx*1+0x0]
fwait
fld QWORD PTR [ebp+ecx*1+0x0]
fwait
fstp QWORD PTR [ebp+ecx*1+0x0]
fwait
mov edx,DWORD PTR [ebp+ecx*1+0x10]
mov DWORD PTR [ebp+ecx*1+0x10],edx
lea edx,[ebp+ecx*1+0x10]
add edx,DWORD PTR [ebp+ecx*1+0x10]
sub edx,DWORD PTR [ebp+ecx*1+0x10]
cmp edx,DWORD PTR [ebp+ecx*1+0x10]
imul edx,DWORD PTR [ebp+ecx*1+0x10]
into
push DWORD PTR [ebp+ecx*1+0x10]
jmp DWORD PTR [ebp+ecx*1+0x10]
mov DWORD PTR [ebp+ecx*1+0x10],0x12345
fild DWORD PTR [ebp+ecx*1+0x10]
fwait
fld QWORD PTR [ebp+ecx*1+0x10]
fwait
fstp QWORD PTR [ebp+ecx*1+0x10]
fwait
mov edx,DWORD PTR [ebp+ecx*1-0x12c]
mov DWORD PTR [ebp+ecx*1-0x12c],edx
lea edx,[ebp+ecx*1-0x12c]
add edx,DWORD PTR [ebp+ecx*1-0x12c]
sub edx,DWORD PTR [ebp+ecx*1-0x12c]
cmp edx,DWORD PTR [ebp+ecx*1-0x12c]
imul edx,DWORD PTR [ebp+ecx*1-0x12c]
into
push DWORD PTR [ebp+ecx*1-0x12c]
jmp DWORD PTR [ebp+ecx*1-0x12c]
mov DWORD PTR [ebp+ecx*1-0x12c],0x12345
fild DWORD PTR [ebp+ecx*1-0x12c]
fwait
fld QWORD PTR [ebp+ecx*1-0x12c]
fwait
fstp QWORD PTR [ebp+ecx*1-0x12c]
fwait
mov edx,DWORD PTR [ebp+ecx*2+0x0]
mov DWORD PTR [ebp+ecx*2+0x0],edx
lea edx,[ebp+ecx*2+0x0]
add edx,DWORD PTR [ebp+ecx*2+0x0]
sub edx,DWORD PTR [ebp+ecx*2+0x0]
cmp edx,DWORD PTR [ebp+ecx*2+0x0]
imul edx,DWORD PTR [ebp+ecx*2+0x0]
into
push DWORD PTR [ebp+ecx*2+0x0]
jmp DWORD PTR [ebp+ecx*2+0x0]
mov DWORD PTR [ebp+ecx*2+0x0],0x12345
fild DWORD PTR [ebp+ecx*2+0x0]
fwait
fld QWORD PTR [ebp+ecx*2+0x0]
fwait
fstp QWORD PTR [ebp+ecx*2+0x0]
fwait
mov edx,DWORD PTR [ebp+ecx*2+0x10]
mov DWORD PTR [ebp+ecx*2+0x10],edx
lea edx,[ebp+ecx*2+0x10]
add edx,DWORD PTR [ebp+ecx*2+0x10]
sub edx,DWORD PTR [ebp+ecx*2+0x10]
cmp edx,DWORD PTR [ebp+ecx*2+0x10]
imul edx,DWORD PTR [ebp+ecx*2+0x10]
into
push DWORD PTR [ebp+ecx*2+0x10]
jmp DWORD PTR [ebp+ecx*2+0x10]
mov DWORD PTR [ebp+ecx*2+0x10],0x12345
fild DWORD PTR [ebp+ecx*2+0x10]
fwait
fld QWORD PTR [ebp+ecx*2+0x10]
fwait
fstp QWORD PTR [ebp+ecx*2+0x10]
fwait
mov edx,DWORD PTR [ebp+ecx*2-0x12c]
mov DWORD PTR [ebp+ecx*2-0x12c],edx
lea edx,[ebp+ecx*2-0x12c]
add edx,DWORD PTR [ebp+ecx*2-0x12c]
sub edx,DWORD PTR [ebp+ecx*2-0x12c]
cmp edx,DWORD PTR [ebp+ecx*2-0x12c]
imul edx,DWORD PTR [ebp+ecx*2-0x12c]
into
push DWORD PTR [ebp+ecx*2-0x12c]
jmp DWORD PTR [ebp+ecx*2-0x12c]
mov DWORD PTR [ebp+ecx*2-0x12c],0x12345
fild DWORD PTR [ebp+ecx*2-0x12c]
fwait
fld QWORD PTR [ebp+ecx*2-0x12c]
fwait
fstp QWORD PTR [ebp+ecx*2-0x12c]
fwait
mov edx,DWORD PTR [ebp+ecx*4+0x0]
mov DWORD PTR [ebp+ecx*4+0x0],edx
lea edx,[ebp+ecx*4+0x0]
add edx,DWORD PTR [ebp+ecx*4+0x0]
sub edx,DWORD PTR [ebp+ecx*4+0x0]
cmp edx,DWORD PTR [ebp+ecx*4+0x0]
imul edx,DWORD PTR [ebp+ecx*4+0x0]
into
push DWORD PTR [ebp+ecx*4+0x0]
jmp DWORD PTR [ebp+ecx*4+0x0]
mov DWORD PTR [ebp+ecx*4+0x0],0x12345
fild DWORD PTR [ebp+ecx*4+0x0]
fwait
fld QWORD PTR [ebp+ecx*4+0x0]
fwait
fstp QWORD PTR [ebp+ecx*4+0x0]
fwait
mov edx,DWORD PTR [ebp+ecx*4+0x10]
mov DWORD PTR [ebp+ecx*4+0x10],edx
lea edx,[ebp+ecx*4+0x10]
add edx,DWORD PTR [ebp+ecx*4+0x10]
sub edx,DWORD PTR [ebp+ecx*4+0x10]
cmp edx,DWORD PTR [ebp+ecx*4+0x10]
imul edx,DWORD PTR [ebp+ecx*4+0x10]
into
push DWORD PTR [ebp+ecx*4+0x10]
jmp DWORD PTR [ebp+ecx*4+0x10]
mov DWORD PTR [ebp+ecx*4+0x10],0x12345
fild DWORD PTR [ebp+ecx*4+0x10]
fwait
fld QWORD PTR [ebp+ecx*4+0x10]
fwait
fstp QWORD PTR [ebp+ecx*4+0x10]
fwait
mov edx,DWORD PTR [ebp+ecx*4-0x12c]
mov DWORD PTR [ebp+ecx*4-0x12c],edx
lea edx,[ebp+ecx*4-0x12c]
add edx,DWORD PTR [ebp+ecx*4-0x12c]
sub edx,DWORD PTR [ebp+ecx*4-0x12c]
cmp edx,DWORD PTR [ebp+ecx*4-0x12c]
imul edx,DWORD PTR [ebp+ecx*4-0x12c]
into
push DWORD PTR [ebp+ecx*4-0x12c]
jmp DWORD PTR [ebp+ecx*4-0x12c]
mov DWORD PTR [ebp+ecx*4-0x12c],0x12345
fild DWORD PTR [ebp+ecx*4-0x12c]
fwait
fld QWORD PTR [ebp+ecx*4-0x12c]
fwait
fstp QWORD PTR [ebp+ecx*4-0x12c]
fwait
mov edx,DWORD PTR [ebp+ecx*8+0x0]
mov DWORD PTR [ebp+ecx*8+0x0],edx
lea edx,[ebp+ecx*8+0x0]
add edx,DWORD PTR [ebp+ecx*8+0x0]
sub edx,DWORD PTR [ebp+ecx*8+0x0]
cmp edx,DWORD PTR [ebp+ecx*8+0x0]
imul edx,DWORD PTR [ebp+ecx*8+0x0]
into
push DWORD PTR [ebp+ecx*8+0x0]
jmp DWORD PTR [ebp+ecx*8+0x0]
mov DWORD PTR [ebp+ecx*8+0x0],0x12345
fild DWORD PTR [ebp+ecx*8+0x0]
fwait
fld QWORD PTR [ebp+ecx*8+0x0]
fwait
fstp QWORD PTR [ebp+ecx*8+0x0]
fwait
mov edx,DWORD PTR [ebp+ecx*8+0x10]
mov DWORD PTR [ebp+ecx*8+0x10],edx
lea edx,[ebp+ecx*8+0x10]
add edx,DWORD PTR [ebp+ecx*8+0x10]
sub edx,DWORD PTR [ebp+ecx*8+0x10]
cmp edx,DWORD PTR [ebp+ecx*8+0x10]
imul edx,DWORD PTR [ebp+ecx*8+0x10]
into
push DWORD PTR [ebp+ecx*8+0x10]
jmp DWORD PTR [ebp+ecx*8+0x10]
mov DWORD PTR [ebp+ecx*8+0x10],0x12345
fild DWORD PTR [ebp+ecx*8+0x10]
fwait
fld QWORD PTR [ebp+ecx*8+0x10]
fwait
fstp QWORD PTR [ebp+ecx*8+0x10]
fwait
mov edx,DWORD PTR [ebp+ecx*8-0x12c]
mov DWORD PTR [ebp+ecx*8-0x12c],edx
lea edx,[ebp+ecx*8-0x12c]
add edx,DWORD PTR [ebp+ecx*8-0x12c]
sub edx,DWORD PTR [ebp+ecx*8-0x12c]
cmp edx,DWORD PTR [ebp+ecx*8-0x12c]
imul edx,DWORD PTR [ebp+ecx*8-0x12c]
into
push DWORD PTR [ebp+ecx*8-0x12c]
jmp DWORD PTR [ebp+ecx*8-0x12c]
mov DWORD PTR [ebp+ecx*8-0x12c],0x12345
fild DWORD PTR [ebp+ecx*8-0x12c]
fwait
fld QWORD PTR [ebp+ecx*8-0x12c]
fwait
fstp QWORD PTR [ebp+ecx*8-0x12c]
fwait
mov edx,DWORD PTR [ebp+ebp*1+0x0]
mov DWORD PTR [ebp+ebp*1+0x0],edx
lea edx,[ebp+ebp*1+0x0]
add edx,DWORD PTR [ebp+ebp*1+0x0]
sub edx,DWORD PTR [ebp+ebp*1+0x0]
cmp edx,DWORD PTR [ebp+ebp*1+0x0]
imul edx,DWORD PTR [ebp+ebp*1+0x0]
into
push DWORD PTR [ebp+ebp*1+0x0]
jmp DWORD PTR [ebp+ebp*1+0x0]
mov DWORD PTR [ebp+ebp*1+0x0],0x12345
fild DWORD PTR [ebp+ebp*1+0x0]
fwait
fld QWORD PTR [ebp+ebp*1+0x0]
fwait
fstp QWORD PTR [ebp+ebp*1+0x0]
fwait
mov edx,DWORD PTR [ebp+ebp*1+0x10]
mov DWORD PTR [ebp+ebp*1+0x10],edx
lea edx,[ebp+ebp*1+0x10]
add edx,DWORD PTR [ebp+ebp*1+0x10]
sub edx,DWORD PTR [ebp+ebp*1+0x10]
cmp edx,DWORD PTR [ebp+ebp*1+0x10]
imul edx,DWORD PTR [ebp+ebp*1+0x10]
into
push DWORD PTR [ebp+ebp*1+0x10]
jmp DWORD PTR [ebp+ebp*1+0x10]
mov DWORD PTR [ebp+ebp*1+0x10],0x12345
fild DWORD PTR [ebp+ebp*1+0x10]
fwait
fld QWORD PTR [ebp+ebp*1+0x10]
fwait
fstp QWORD PTR [ebp+ebp*1+0x10]
fwait
mov edx,DWORD PTR [ebp+ebp*1-0x12c]
mov DWORD PTR [ebp+ebp*1-0x12c],edx
lea edx,[ebp+ebp*1-0x12c]
add edx,DWORD PTR [ebp+ebp*1-0x12c]
sub edx,DWORD PTR [ebp+ebp*1-0x12c]
cmp edx,DWORD PTR [ebp+ebp*1-0x12c]
imul edx,DWORD PTR [ebp+ebp*1-0x12c]
into
push DWORD PTR [ebp+ebp*1-0x12c]
jmp DWORD PTR [ebp+ebp*1-0x12c]
mov DWORD PTR [ebp+ebp*1-0x12c],0x12345
fild DWORD PTR [ebp+ebp*1-0x12c]
fwait
fld QWORD PTR [ebp+ebp*1-0x12c]
fwait
fstp QWORD PTR [ebp+ebp*1-0x12c]
fwait
mov edx,DWORD PTR [ebp+ebp*2+0x0]
mov DWORD PTR [ebp+ebp*2+0x0],edx
lea edx,[ebp+ebp*2+0x0]
add edx,DWORD PTR [ebp+ebp*2+0x0]
sub edx,DWORD PTR [ebp+ebp*2+0x0]
cmp edx,DWORD PTR [ebp+ebp*2+0x0]
imul edx,DWORD PTR [ebp+ebp*2+0x0]
into
push DWORD PTR [ebp+ebp*2+0x0]
jmp DWORD PTR [ebp+ebp*2+0x0]
mov DWORD PTR [ebp+ebp*2+0x0],0x12345
fild DWORD PTR [ebp+ebp*2+0x0]
fwait
fld QWORD PTR [ebp+ebp*2+0x0]
fwait
fstp QWORD PTR [ebp+ebp*2+0x0]
fwait
mov edx,DWORD PTR [ebp+ebp*2+0x10]
mov DWORD PTR [ebp+ebp*2+0x10],edx
lea edx,[ebp+ebp*2+0x10]
add edx,DWORD PTR [ebp+ebp*2+0x10]
sub edx,DWORD PTR [ebp+ebp*2+0x10]
cmp edx,DWORD PTR [ebp+ebp*2+0x10]
imul edx,DWORD PTR [ebp+ebp*2+0x10]
into
push DWORD PTR [ebp+ebp*2+0x10]
jmp DWORD PTR [ebp+ebp*2+0x10]
mov DWORD PTR [ebp+ebp*2+0x10],0x12345
fild DWORD PTR [ebp+ebp*2+0x10]
fwait
fld QWORD PTR [ebp+ebp*2+0x10]
fwait
fstp QWORD PTR [ebp+ebp*2+0x10]
fwait
mov edx,DWORD PTR [ebp+ebp*2-0x12c]
mov DWORD PTR [ebp+ebp*2-0x12c],edx
lea edx,[ebp+ebp*2-0x12c]
add edx,DWORD PTR [ebp+ebp*2-0x12c]
sub edx,DWORD PTR [ebp+ebp*2-0x12c]
cmp edx,DWORD PTR [ebp+ebp*2-0x12c]
imul edx,DWORD PTR [ebp+ebp*2-0x12c]
into
push DWORD PTR [ebp+ebp*2-0x12c]
jmp DWORD PTR [ebp+ebp*2-0x12c]
mov DWORD PTR [ebp+ebp*2-0x12c],0x12345
fild DWORD PTR [ebp+ebp*2-0x12c]
fwait
fld QWORD PTR [ebp+ebp*2-0x12c]
fwait
fstp QWORD PTR [ebp+ebp*2-0x12c]
fwait
mov edx,DWORD PTR [ebp+ebp*4+0x0]
mov DWORD PTR [ebp+ebp*4+0x0],edx
lea edx,[ebp+ebp*4+0x0]
add edx,DWORD PTR [ebp+ebp*4+0x0]
sub edx,DWORD PTR [ebp+ebp*4+0x0]
cmp edx,DWORD PTR [ebp+ebp*4+0x0]
imul edx,DWORD PTR [ebp+ebp*4+0x0]
into
push DWORD PTR [ebp+ebp*4+0x0]
jmp DWORD PTR [ebp+ebp*4+0x0]
mov DWORD PTR [ebp+ebp*4+0x0],0x12345
fild DWORD PTR [ebp+ebp*4+0x0]
fwait
fld QWORD PTR [ebp+ebp*4+0x0]
fwait
fstp QWORD PTR [ebp+ebp*4+0x0]
fwait
mov edx,DWORD PTR [ebp+ebp*4+0x10]
mov DWORD PTR [ebp+ebp*4+0x10],edx
lea edx,[ebp+ebp*4+0x10]
add edx,DWORD PTR [ebp+ebp*4+0x10]
sub edx,DWORD PTR [ebp+ebp*4+0x10]
cmp edx,DWORD PTR [ebp+ebp*4+0x10]
imul edx,DWORD PTR [ebp+ebp*4+0x10]
into
push DWORD PTR [ebp+ebp*4+0x10]
jmp DWORD PTR [ebp+ebp*4+0x10]
mov DWORD PTR [ebp+ebp*4+0x10],0x12345
fild DWORD PTR [ebp+ebp*4+0x10]
fwait
fld QWORD PTR [ebp+ebp*4+0x10]
fwait
fstp QWORD PTR [ebp+ebp*4+0x10]
fwait
mov edx,DWORD PTR [ebp+ebp*4-0x12c]
mov DWORD PTR [ebp+ebp*4-0x12c],edx
lea edx,[ebp+ebp*4-0x12c]
add edx,DWORD PTR [ebp+ebp*4-0x12c]
sub edx,DWORD PTR [ebp+ebp*4-0x12c]
cmp edx,DWORD PTR [ebp+ebp*4-0x12c]
imul edx,DWORD PTR [ebp+ebp*4-0x12c]
into
push DWORD PTR [ebp+ebp*4-0x12c]
jmp DWORD PTR [ebp+ebp*4-0x12c]
mov DWORD PTR [ebp+ebp*4-0x12c],0x12345
fild DWORD PTR [ebp+ebp*4-0x12c]
fwait
fld QWORD PTR [ebp+ebp*4-0x12c]
fwait
fstp QWORD PTR [ebp+ebp*4-0x12c]
fwait
mov edx,DWORD PTR [ebp+ebp*8+0x0]
mov DWORD PTR [ebp+ebp*8+0x0],edx
lea edx,[ebp+ebp*8+0x0]
add edx,DWORD PTR [ebp+ebp*8+0x0]
sub edx,DWORD PTR [ebp+ebp*8+0x0]
cmp edx,DWORD PTR [ebp+ebp*8+0x0]
imul edx,DWORD PTR [ebp+ebp*8+0x0]
into
push DWORD PTR [ebp+ebp*8+0x0]
jmp DWORD PTR [ebp+ebp*8+0x0]
mov DWORD PTR [ebp+ebp*8+0x0],0x12345
fild DWORD PTR [ebp+ebp*8+0x0]
fwait
fld QWORD PTR [ebp+ebp*8+0x0]
fwait
fstp QWORD PTR [ebp+ebp*8+0x0]
fwait
mov edx,DWORD PTR [ebp+ebp*8+0x10]
mov DWORD PTR [ebp+ebp*8+0x10],edx
lea edx,[ebp+ebp*8+0x10]
add edx,DWORD PTR [ebp+ebp*8+0x10]
sub edx,DWORD PTR [ebp+ebp*8+0x10]
cmp edx,DWORD PTR [ebp+ebp*8+0x10]
imul edx,DWORD PTR [ebp+ebp*8+0x10]
into
push DWORD PTR [ebp+ebp*8+0x10]
jmp DWORD PTR [ebp+ebp*8+0x10]
mov DWORD PTR [ebp+ebp*8+0x10],0x12345
fild DWORD PTR [ebp+ebp*8+0x10]
fwait
fld QWORD PTR [ebp+ebp*8+0x10]
fwait
fstp QWORD PTR [ebp+ebp*8+0x10]
fwait
mov edx,DWORD PTR [ebp+ebp*8-0x12c]
mov DWORD PTR [ebp+ebp*8-0x12c],edx
lea edx,[ebp+ebp*8-0x12c]
add edx,DWORD PTR [ebp+ebp*8-0x12c]
sub edx,DWORD PTR [ebp+ebp*8-0x12c]
cmp edx,DWORD PTR [ebp+ebp*8-0x12c]
imul edx,DWORD PTR [ebp+ebp*8-0x12c]
into
push DWORD PTR [ebp+ebp*8-0x12c]
jmp DWORD PTR [ebp+ebp*8-0x12c]
mov DWORD PTR [ebp+ebp*8-0x12c],0x12345
fild DWORD PTR [ebp+ebp*8-0x12c]
fwait
fld QWORD PTR [ebp+ebp*8-0x12c]
fwait
fstp QWORD PTR [ebp+ebp*8-0x12c]
fwait
mov edx,DWORD PTR [ebp+esi*1+0x0]
mov DWORD PTR [ebp+esi*1+0x0],edx
lea edx,[ebp+esi*1+0x0]
add edx,DWORD PTR [ebp+esi*1+0x0]
sub edx,DWORD PTR [ebp+esi*1+0x0]
cmp edx,DWORD PTR [ebp+esi*1+0x0]
imul edx,DWORD PTR [ebp+esi*1+0x0]
into
push DWORD PTR [ebp+esi*1+0x0]
jmp DWORD PTR [ebp+esi*1+0x0]
mov DWORD PTR [ebp+esi*1+0x0],0x12345
fild DWORD PTR [ebp+esi*1+0x0]
fwait
fld QWORD PTR [ebp+esi*1+0x0]
fwait
fstp QWORD PTR [ebp+esi*1+0x0]
fwait
mov edx,DWORD PTR [ebp+esi*1+0x10]
mov DWORD PTR [ebp+esi*1+0x10],edx
lea edx,[ebp+esi*1+0x10]
add edx,DWORD PTR [ebp+esi*1+0x10]
sub edx,DWORD PTR [ebp+esi*1+0x10]
cmp edx,DWORD PTR [ebp+esi*1+0x10]
imul edx,DWORD PTR [ebp+esi*1+0x10]
into
push DWORD PTR [ebp+esi*1+0x10]
jmp DWORD PTR [ebp+esi*1+0x10]
mov DWORD PTR [ebp+esi*1+0x10],0x12345
fild DWORD PTR [ebp+esi*1+0x10]
fwait
fld QWORD PTR [ebp+esi*1+0x10]
fwait
fstp QWORD PTR [ebp+esi*1+0x10]
fwait
mov edx,DWORD PTR [ebp+esi*1-0x12c]
mov DWORD PTR [ebp+esi*1-0x12c],edx
lea edx,[ebp+esi*1-0x12c]
add edx,DWORD PTR [ebp+esi*1-0x12c]
sub edx,DWORD PTR [ebp+esi*1-0x12c]
cmp edx,DWORD PTR [ebp+esi*1-0x12c]
imul edx,DWORD PTR [ebp+esi*1-0x12c]
into
push DWORD PTR [ebp+esi*1-0x12c]
jmp DWORD PTR [ebp+esi*1-0x12c]
mov DWORD PTR [ebp+esi*1-0x12c],0x12345
fild DWORD PTR [ebp+esi*1-0x12c]
fwait
fld QWORD PTR [ebp+esi*1-0x12c]
fwait
fstp QWORD PTR [ebp+esi*1-0x12c]
fwait
mov edx,DWORD PTR [ebp+esi*2+0x0]
mov DWORD PTR [ebp+esi*2+0x0],edx
lea edx,[ebp+esi*2+0x0]
add edx,DWORD PTR [ebp+esi*2+0x0]
sub edx,DWORD PTR [ebp+esi*2+0x0]
cmp edx,DWORD PTR [ebp+esi*2+0x0]
imul edx,DWORD PTR [ebp+esi*2+0x0]
into
push DWORD PTR [ebp+esi*2+0x0]
jmp DWORD PTR [ebp+esi*2+0x0]
mov DWORD PTR [ebp+esi*2+0x0],0x12345
fild DWORD PTR [ebp+esi*2+0x0]
fwait
fld QWORD PTR [ebp+esi*2+0x0]
fwait
fstp QWORD PTR [ebp+esi*2+0x0]
fwait
mov edx,DWORD PTR [ebp+esi*2+0x10]
mov DWORD PTR [ebp+esi*2+0x10],edx
lea edx,[ebp+esi*2+0x10]
add edx,DWORD PTR [ebp+esi*2+0x10]
sub edx,DWORD PTR [ebp+esi*2+0x10]
cmp edx,DWORD PTR [ebp+esi*2+0x10]
imul edx,DWORD PTR [ebp+esi*2+0x10]
into
push DWORD PTR [ebp+esi*2+0x10]
jmp DWORD PTR [ebp+esi*2+0x10]
mov DWORD PTR [ebp+esi*2+0x10],0x12345
fild DWORD PTR [ebp+esi*2+0x10]
fwait
fld QWORD PTR [ebp+esi*2+0x10]
fwait
fstp QWORD PTR [ebp+esi*2+0x10]
fwait
mov edx,DWORD PTR [ebp+esi*2-0x12c]
mov DWORD PTR [ebp+esi*2-0x12c],edx
lea edx,[ebp+esi*2-0x12c]
add edx,DWORD PTR [ebp+esi*2-0x12c]
sub edx,DWORD PTR [ebp+esi*2-0x12c]
cmp edx,DWORD PTR [ebp+esi*2-0x12c]
imul edx,DWORD PTR [ebp+esi*2-0x12c]
into
push DWORD PTR [ebp+esi*2-0x12c]
jmp DWORD PTR [ebp+esi*2-0x12c]
mov DWORD PTR [ebp+esi*2-0x12c],0x12345
fild DWORD PTR [ebp+esi*2-0x12c]
fwait
fld QWORD PTR [ebp+esi*2-0x12c]
fwait
fstp QWORD PTR [ebp+esi*2-0x12c]
fwait
mov edx,DWORD PTR [ebp+esi*4+0x0]
mov DWORD PTR [ebp+esi*4+0x0],edx
lea edx,[ebp+esi*4+0x0]
add edx,DWORD PTR [ebp+esi*4+0x0]
sub edx,DWORD PTR [ebp+esi*4+0x0]
cmp edx,DWORD PTR [ebp+esi*4+0x0]
imul edx,DWORD PTR [ebp+esi*4+0x0]
into
push DWORD PTR [ebp+esi*4+0x0]
jmp DWORD PTR [ebp+esi*4+0x0]
mov DWORD PTR [ebp+esi*4+0x0],0x12345
fild DWORD PTR [ebp+esi*4+0x0]
fwait
fld QWORD PTR [ebp+esi*4+0x0]
fwait
fstp QWORD PTR [ebp+esi*4+0x0]
fwait
mov edx,DWORD PTR [ebp+esi*4+0x10]
mov DWORD PTR [ebp+esi*4+0x10],edx
lea edx,[ebp+esi*4+0x10]
add edx,DWORD PTR [ebp+esi*4+0x10]
sub edx,DWORD PTR [ebp+esi*4+0x10]
cmp edx,DWORD PTR [ebp+esi*4+0x10]
imul edx,DWORD PTR [ebp+esi*4+0x10]
into
push DWORD PTR [ebp+esi*4+0x10]
jmp DWORD PTR [ebp+esi*4+0x10]
mov DWORD PTR [ebp+esi*4+0x10],0x12345
fild DWORD PTR [ebp+esi*4+0x10]
fwait
fld QWORD PTR [ebp+esi*4+0x10]
fwait
fstp QWORD PTR [ebp+esi*4+0x10]
fwait
mov edx,DWORD PTR [ebp+esi*4-0x12c]
mov DWORD PTR [ebp+esi*4-0x12c],edx
lea edx,[ebp+esi*4-0x12c]
add edx,DWORD PTR [ebp+esi*4-0x12c]
sub edx,DWORD PTR [ebp+esi*4-0x12c]
cmp edx,DWORD PTR [ebp+esi*4-0x12c]
imul edx,DWORD PTR [ebp+esi*4-0x12c]
into
push DWORD PTR [ebp+esi*4-0x12c]
jmp DWORD PTR [ebp+esi*4-0x12c]
mov DWORD PTR [ebp+esi*4-0x12c],0x12345
fild DWORD PTR [ebp+esi*4-0x12c]
fwait
fld QWORD PTR [ebp+esi*4-0x12c]
fwait
fstp QWORD PTR [ebp+esi*4-0x12c]
fwait
mov edx,DWORD PTR [ebp+esi*8+0x0]
mov DWORD PTR [ebp+esi*8+0x0],edx
lea edx,[ebp+esi*8+0x0]
add edx,DWORD PTR [ebp+esi*8+0x0]
sub edx,DWORD PTR [ebp+esi*8+0x0]
cmp edx,DWORD PTR [ebp+esi*8+0x0]
imul edx,DWORD PTR [ebp+esi*8+0x0]
into
push DWORD PTR [ebp+esi*8+0x0]
jmp DWORD PTR [ebp+esi*8+0x0]
mov DWORD PTR [ebp+esi*8+0x0],0x12345
fild DWORD PTR [ebp+esi*8+0x0]
fwait
fld QWORD PTR [ebp+esi*8+0x0]
fwait
fstp QWORD PTR [ebp+esi*8+0x0]
fwait
mov edx,DWORD PTR [ebp+esi*8+0x10]
mov DWORD PTR [ebp+esi*8+0x10],edx
lea edx,[ebp+esi*8+0x10]
add edx,DWORD PTR [ebp+esi*8+0x10]
sub edx,DWORD PTR [ebp+esi*8+0x10]
cmp edx,DWORD PTR [ebp+esi*8+0x10]
imul edx,DWORD PTR [ebp+esi*8+0x10]
into
push DWORD PTR [ebp+esi*8+0x10]
jmp DWORD PTR [ebp+esi*8+0x10]
mov DWORD PTR [ebp+esi*8+0x10],0x12345
fild DWORD PTR [ebp+esi*8+0x10]
fwait
fld QWORD PTR [ebp+esi*8+0x10]
fwait
fstp QWORD PTR [ebp+esi*8+0x10]
fwait
mov edx,DWORD PTR [ebp+esi*8-0x12c]
mov DWORD PTR [ebp+esi*8-0x12c],edx
lea edx,[ebp+esi*8-0x12c]
add edx,DWORD PTR [ebp+esi*8-0x12c]
sub edx,DWORD PTR [ebp+esi*8-0x12c]
cmp edx,DWORD PTR [ebp+esi*8-0x12c]
imul edx,DWORD PTR [ebp+esi*8-0x12c]
into
push DWORD PTR [ebp+esi*8-0x12c]
jmp DWORD PTR [ebp+esi*8-0x12c]
mov DWORD PTR [ebp+esi*8-0x12c],0x12345
fild DWORD PTR [ebp+esi*8-0x12c]
fwait
fld QWORD PTR [ebp+esi*8-0x12c]
fwait
fstp QWORD PTR [ebp+esi*8-0x12c]
fwait
mov edx,DWORD PTR [ebp+eax*1+0x0]
mov DWORD PTR [ebp+eax*1+0x0],edx
lea edx,[ebp+eax*1+0x0]
add edx,DWORD PTR [ebp+eax*1+0x0]
sub edx,DWORD PTR [ebp+eax*1+0x0]
cmp edx,DWORD PTR [ebp+eax*1+0x0]
imul edx,DWORD PTR [ebp+eax*1+0x0]
into
push DWORD PTR [ebp+eax*1+0x0]
jmp DWORD PTR [ebp+eax*1+0x0]
mov DWORD PTR [ebp+eax*1+0x0],0x12345
fild DWORD PTR [ebp+eax*1+0x0]
fwait
fld QWORD PTR [ebp+eax*1+0x0]
fwait
fstp QWORD PTR [ebp+eax*1+0x0]
fwait
mov edx,DWORD PTR [ebp+eax*1+0x10]
mov DWORD PTR [ebp+eax*1+0x10],edx
lea edx,[ebp+eax*1+0x10]
add edx,DWORD PTR [ebp+eax*1+0x10]
sub edx,DWORD PTR [ebp+eax*1+0x10]
cmp edx,DWORD PTR [ebp+eax*1+0x10]
imul edx,DWORD PTR [ebp+eax*1+0x10]
into
push DWORD PTR [ebp+eax*1+0x10]
jmp DWORD PTR [ebp+eax*1+0x10]
mov DWORD PTR [ebp+eax*1+0x10],0x12345
fild DWORD PTR [ebp+eax*1+0x10]
fwait
fld QWORD PTR [ebp+eax*1+0x10]
fwait
fstp QWORD PTR [ebp+eax*1+0x10]
fwait
mov edx,DWORD PTR [ebp+eax*1-0x12c]
mov DWORD PTR [ebp+eax*1-0x12c],edx
lea edx,[ebp+eax*1-0x12c]
add edx,DWORD PTR [ebp+eax*1-0x12c]
sub edx,DWORD PTR [ebp+eax*1-0x12c]
cmp edx,DWORD PTR [ebp+eax*1-0x12c]
imul edx,DWORD PTR [ebp+eax*1-0x12c]
into
push DWORD PTR [ebp+eax*1-0x12c]
jmp DWORD PTR [ebp+eax*1-0x12c]
mov DWORD PTR [ebp+eax*1-0x12c],0x12345
fild DWORD PTR [ebp+eax*1-0x12c]
fwait
fld QWORD PTR [ebp+eax*1-0x12c]
fwait
fstp QWORD PTR [ebp+eax*1-0x12c]
fwait
mov edx,DWORD PTR [ebp+eax*2+0x0]
mov DWORD PTR [ebp+eax*2+0x0],edx
lea edx,[ebp+eax*2+0x0]
add edx,DWORD PTR [ebp+eax*2+0x0]
sub edx,DWORD PTR [ebp+eax*2+0x0]
cmp edx,DWORD PTR [ebp+eax*2+0x0]
imul edx,DWORD PTR [ebp+eax*2+0x0]
into
push DWORD PTR [ebp+eax*2+0x0]
jmp DWORD PTR [ebp+eax*2+0x0]
mov DWORD PTR [ebp+eax*2+0x0],0x12345
fild DWORD PTR [ebp+eax*2+0x0]
fwait
fld QWORD PTR [ebp+eax*2+0x0]
fwait
fstp QWORD PTR [ebp+eax*2+0x0]
fwait
mov edx,DWORD PTR [ebp+eax*2+0x10]
mov DWORD PTR [ebp+eax*2+0x10],edx
lea edx,[ebp+eax*2+0x10]
add edx,DWORD PTR [ebp+eax*2+0x10]
sub edx,DWORD PTR [ebp+eax*2+0x10]
cmp edx,DWORD PTR [ebp+eax*2+0x10]
imul edx,DWORD PTR [ebp+eax*2+0x10]
into
push DWORD PTR [ebp+eax*2+0x10]
jmp DWORD PTR [ebp+eax*2+0x10]
mov DWORD PTR [ebp+eax*2+0x10],0x12345
fild DWORD PTR [ebp+eax*2+0x10]
fwait
fld QWORD PTR [ebp+eax*2+0x10]
fwait
fstp QWORD PTR [ebp+eax*2+0x10]
fwait
mov edx,DWORD PTR [ebp+eax*2-0x12c]
mov DWORD PTR [ebp+eax*2-0x12c],edx
lea edx,[ebp+eax*2-0x12c]
add edx,DWORD PTR [ebp+eax*2-0x12c]
sub edx,DWORD PTR [ebp+eax*2-0x12c]
cmp edx,DWORD PTR [ebp+eax*2-0x12c]
imul edx,DWORD PTR [ebp+eax*2-0x12c]
into
push DWORD PTR [ebp+eax*2-0x12c]
jmp DWORD PTR [ebp+eax*2-0x12c]
mov DWORD PTR [ebp+eax*2-0x12c],0x12345
fild DWORD PTR [ebp+eax*2-0x12c]
fwait
fld QWORD PTR [ebp+eax*2-0x12c]
fwait
fstp QWORD PTR [ebp+eax*2-0x12c]
fwait
mov edx,DWORD PTR [ebp+eax*4+0x0]
mov DWORD PTR [ebp+eax*4+0x0],edx
lea edx,[ebp+eax*4+0x0]
add edx,DWORD PTR [ebp+eax*4+0x0]
sub edx,DWORD PTR [ebp+eax*4+0x0]
cmp edx,DWORD PTR [ebp+eax*4+0x0]
imul edx,DWORD PTR [ebp+eax*4+0x0]
into
push DWORD PTR [ebp+eax*4+0x0]
jmp DWORD PTR [ebp+eax*4+0x0]
mov DWORD PTR [ebp+eax*4+0x0],0x12345
fild DWORD PTR [ebp+eax*4+0x0]
fwait
fld QWORD PTR [ebp+eax*4+0x0]
fwait
fstp QWORD PTR [ebp+eax*4+0x0]
fwait
mov edx,DWORD PTR [ebp+eax*4+0x10]
mov DWORD PTR [ebp+eax*4+0x10],edx
lea edx,[ebp+eax*4+0x10]
add edx,DWORD PTR [ebp+eax*4+0x10]
sub edx,DWORD PTR [ebp+eax*4+0x10]
cmp edx,DWORD PTR [ebp+eax*4+0x10]
imul edx,DWORD PTR [ebp+eax*4+0x10]
into
push DWORD PTR [ebp+eax*4+0x10]
jmp DWORD PTR [ebp+eax*4+0x10]
mov DWORD PTR [ebp+eax*4+0x10],0x12345
fild DWORD PTR [ebp+eax*4+0x10]
fwait
fld QWORD PTR [ebp+eax*4+0x10]
fwait
fstp QWORD PTR [ebp+eax*4+0x10]
fwait
mov edx,DWORD PTR [ebp+eax*4-0x12c]
mov DWORD PTR [ebp+eax*4-0x12c],edx
lea edx,[ebp+eax*4-0x12c]
add edx,DWORD PTR [ebp+eax*4-0x12c]
sub edx,DWORD PTR [ebp+eax*4-0x12c]
cmp edx,DWORD PTR [ebp+eax*4-0x12c]
imul edx,DWORD PTR [ebp+eax*4-0x12c]
into
push DWORD PTR [ebp+eax*4-0x12c]
jmp DWORD PTR [ebp+eax*4-0x12c]
mov DWORD PTR [ebp+eax*4-0x12c],0x12345
fild DWORD PTR [ebp+eax*4-0x12c]
fwait
fld QWORD PTR [ebp+eax*4-0x12c]
fwait
fstp QWORD PTR [ebp+eax*4-0x12c]
fwait
mov edx,DWORD PTR [ebp+eax*8+0x0]
mov DWORD PTR [ebp+eax*8+0x0],edx
lea edx,[ebp+eax*8+0x0]
add edx,DWORD PTR [ebp+eax*8+0x0]
sub edx,DWORD PTR [ebp+eax*8+0x0]
cmp edx,DWORD PTR [ebp+eax*8+0x0]
imul edx,DWORD PTR [ebp+eax*8+0x0]
into
push DWORD PTR [ebp+eax*8+0x0]
jmp DWORD PTR [ebp+eax*8+0x0]
mov DWORD PTR [ebp+eax*8+0x0],0x12345
fild DWORD PTR [ebp+eax*8+0x0]
fwait
fld QWORD PTR [ebp+eax*8+0x0]
fwait
fstp QWORD PTR [ebp+eax*8+0x0]
fwait
mov edx,DWORD PTR [ebp+eax*8+0x10]
mov DWORD PTR [ebp+eax*8+0x10],edx
lea edx,[ebp+eax*8+0x10]
add edx,DWORD PTR [ebp+eax*8+0x10]
sub edx,DWORD PTR [ebp+eax*8+0x10]
cmp edx,DWORD PTR [ebp+eax*8+0x10]
imul edx,DWORD PTR [ebp+eax*8+0x10]
into
push DWORD PTR [ebp+eax*8+0x10]
jmp DWORD PTR [ebp+eax*8+0x10]
mov DWORD PTR [ebp+eax*8+0x10],0x12345
fild DWORD PTR [ebp+eax*8+0x10]
fwait
fld QWORD PTR [ebp+eax*8+0x10]
fwait
fstp QWORD PTR [ebp+eax*8+0x10]
fwait
mov edx,DWORD PTR [ebp+eax*8-0x12c]
mov DWORD PTR [ebp+eax*8-0x12c],edx
lea edx,[ebp+eax*8-0x12c]
add edx,DWORD PTR [ebp+eax*8-0x12c]
sub edx,DWORD PTR [ebp+eax*8-0x12c]
cmp edx,DWORD PTR [ebp+eax*8-0x12c]
imul edx,DWORD PTR [ebp+eax*8-0x12c]
into
push DWORD PTR [ebp+eax*8-0x12c]
jmp DWORD PTR [ebp+eax*8-0x12c]
mov DWORD PTR [ebp+eax*8-0x12c],0x12345
fild DWORD PTR [ebp+eax*8-0x12c]
fwait
fld QWORD PTR [ebp+eax*8-0x12c]
fwait
fstp QWORD PTR [ebp+eax*8-0x12c]
fwait
mov edx,DWORD PTR [edi+ecx*1]
mov DWORD PTR [edi+ecx*1],edx
lea edx,[edi+ecx*1]
add edx,DWORD PTR [edi+ecx*1]
sub edx,DWORD PTR [edi+ecx*1]
cmp edx,DWORD PTR [edi+ecx*1]
imul edx,DWORD PTR [edi+ecx*1]
into
push DWORD PTR [edi+ecx*1]
jmp DWORD PTR [edi+ecx*1]
mov DWORD PTR [edi+ecx*1],0x12345
fild DWORD PTR [edi+ecx*1]
fwait
fld QWORD PTR [edi+ecx*1]
fwait
fstp QWORD PTR [edi+ecx*1]
fwait
mov edx,DWORD PTR [edi+ecx*1+0x10]
mov DWORD PTR [edi+ecx*1+0x10],edx
lea edx,[edi+ecx*1+0x10]
add edx,DWORD PTR [edi+ecx*1+0x10]
sub edx,DWORD PTR [edi+ecx*1+0x10]
cmp edx,DWORD PTR [edi+ecx*1+0x10]
imul edx,DWORD PTR [edi+ecx*1+0x10]
into
push DWORD PTR [edi+ecx*1+0x10]
jmp DWORD PTR [edi+ecx*1+0x10]
mov DWORD PTR [edi+ecx*1+0x10],0x12345
fild DWORD PTR [edi+ecx*1+0x10]
fwait
fld QWORD PTR [edi+ecx*1+0x10]
fwait
fstp QWORD PTR [edi+ecx*1+0x10]
fwait
mov edx,DWORD PTR [edi+ecx*1-0x12c]
mov DWORD PTR [edi+ecx*1-0x12c],edx
lea edx,[edi+ecx*1-0x12c]
add edx,DWORD PTR [edi+ecx*1-0x12c]
sub edx,DWORD PTR [edi+ecx*1-0x12c]
cmp edx,DWORD PTR [edi+ecx*1-0x12c]
imul edx,DWORD PTR [edi+ecx*1-0x12c]
into
push DWORD PTR [edi+ecx*1-0x12c]
jmp DWORD PTR [edi+ecx*1-0x12c]
mov DWORD PTR [edi+ecx*1-0x12c],0x12345
fild DWORD PTR [edi+ecx*1-0x12c]
fwait
fld QWORD PTR [edi+ecx*1-0x12c]
fwait
fstp QWORD PTR [edi+ecx*1-0x12c]
fwait
mov edx,DWORD PTR [edi+ecx*2]
mov DWORD PTR [edi+ecx*2],edx
lea edx,[edi+ecx*2]
add edx,DWORD PTR [edi+ecx*2]
sub edx,DWORD PTR [edi+ecx*2]
cmp edx,DWORD PTR [edi+ecx*2]
imul edx,DWORD PTR [edi+ecx*2]
into
push DWORD PTR [edi+ecx*2]
jmp DWORD PTR [edi+ecx*2]
mov DWORD PTR [edi+ecx*2],0x12345
fild DWORD PTR [edi+ecx*2]
fwait
fld QWORD PTR [edi+ecx*2]
fwait
fstp QWORD PTR [edi+ecx*2]
fwait
mov edx,DWORD PTR [edi+ecx*2+0x10]
mov DWORD PTR [edi+ecx*2+0x10],edx
lea edx,[edi+ecx*2+0x10]
add edx,DWORD PTR [edi+ecx*2+0x10]
sub edx,DWORD PTR [edi+ecx*2+0x10]
cmp edx,DWORD PTR [edi+ecx*2+0x10]
imul edx,DWORD PTR [edi+ecx*2+0x10]
into
push DWORD PTR [edi+ecx*2+0x10]
jmp DWORD PTR [edi+ecx*2+0x10]
mov DWORD PTR [edi+ecx*2+0x10],0x12345
fild DWORD PTR [edi+ecx*2+0x10]
fwait
fld QWORD PTR [edi+ecx*2+0x10]
fwait
fstp QWORD PTR [edi+ecx*2+0x10]
fwait
mov edx,DWORD PTR [edi+ecx*2-0x12c]
mov DWORD PTR [edi+ecx*2-0x12c],edx
lea edx,[edi+ecx*2-0x12c]
add edx,DWORD PTR [edi+ecx*2-0x12c]
sub edx,DWORD PTR [edi+ecx*2-0x12c]
cmp edx,DWORD PTR [edi+ecx*2-0x12c]
imul edx,DWORD PTR [edi+ecx*2-0x12c]
into
push DWORD PTR [edi+ecx*2-0x12c]
jmp DWORD PTR [edi+ecx*2-0x12c]
mov DWORD PTR [edi+ecx*2-0x12c],0x12345
fild DWORD PTR [edi+ecx*2-0x12c]
fwait
fld QWORD PTR [edi+ecx*2-0x12c]
fwait
fstp QWORD PTR [edi+ecx*2-0x12c]
fwait
mov edx,DWORD PTR [edi+ecx*4]
mov DWORD PTR [edi+ecx*4],edx
lea edx,[edi+ecx*4]
add edx,DWORD PTR [edi+ecx*4]
sub edx,DWORD PTR [edi+ecx*4]
cmp edx,DWORD PTR [edi+ecx*4]
imul edx,DWORD PTR [edi+ecx*4]
into
push DWORD PTR [edi+ecx*4]
jmp DWORD PTR [edi+ecx*4]
mov DWORD PTR [edi+ecx*4],0x12345
fild DWORD PTR [edi+ecx*4]
fwait
fld QWORD PTR [edi+ecx*4]
fwait
fstp QWORD PTR [edi+ecx*4]
fwait
mov edx,DWORD PTR [edi+ecx*4+0x10]
mov DWORD PTR [edi+ecx*4+0x10],edx
lea edx,[edi+ecx*4+0x10]
add edx,DWORD PTR [edi+ecx*4+0x10]
sub edx,DWORD PTR [edi+ecx*4+0x10]
cmp edx,DWORD PTR [edi+ecx*4+0x10]
imul edx,DWORD PTR [edi+ecx*4+0x10]
into
push DWORD PTR [edi+ecx*4+0x10]
jmp DWORD PTR [edi+ecx*4+0x10]
mov DWORD PTR [edi+ecx*4+0x10],0x12345
fild DWORD PTR [edi+ecx*4+0x10]
fwait
fld QWORD PTR [edi+ecx*4+0x10]
fwait
fstp QWORD PTR [edi+ecx*4+0x10]
fwait
mov edx,DWORD PTR [edi+ecx*4-0x12c]
mov DWORD PTR [edi+ecx*4-0x12c],edx
lea edx,[edi+ecx*4-0x12c]
add edx,DWORD PTR [edi+ecx*4-0x12c]
sub edx,DWORD PTR [edi+ecx*4-0x12c]
cmp edx,DWORD PTR [edi+ecx*4-0x12c]
imul edx,DWORD PTR [edi+ecx*4-0x12c]
into
push DWORD PTR [edi+ecx*4-0x12c]
jmp DWORD PTR [edi+ecx*4-0x12c]
mov DWORD PTR [edi+ecx*4-0x12c],0x12345
fild DWORD PTR [edi+ecx*4-0x12c]
fwait
fld QWORD PTR [edi+ecx*4-0x12c]
fwait
fstp QWORD PTR [edi+ecx*4-0x12c]
fwait
mov edx,DWORD PTR [edi+ecx*8]
mov DWORD PTR [edi+ecx*8],edx
lea edx,[edi+ecx*8]
add edx,DWORD PTR [edi+ecx*8]
sub edx,DWORD PTR [edi+ecx*8]
cmp edx,DWORD PTR [edi+ecx*8]
imul edx,DWORD PTR [edi+ecx*8]
into
push DWORD PTR [edi+ecx*8]
jmp DWORD PTR [edi+ecx*8]
mov DWORD PTR [edi+ecx*8],0x12345
fild DWORD PTR [edi+ecx*8]
fwait
fld QWORD PTR [edi+ecx*8]
fwait
fstp QWORD PTR [edi+ecx*8]
fwait
mov edx,DWORD PTR [edi+ecx*8+0x10]
mov DWORD PTR [edi+ecx*8+0x10],edx
lea edx,[edi+ecx*8+0x10]
add edx,DWORD PTR [edi+ecx*8+0x10]
sub edx,DWORD PTR [edi+ecx*8+0x10]
cmp edx,DWORD PTR [edi+ecx*8+0x10]
imul edx,DWORD PTR [edi+ecx*8+0x10]
into
push DWORD PTR [edi+ecx*8+0x10]
jmp DWORD PTR [edi+ecx*8+0x10]
mov DWORD PTR [edi+ecx*8+0x10],0x12345
fild DWORD PTR [edi+ecx*8+0x10]
fwait
fld QWORD PTR [edi+ecx*8+0x10]
fwait
fstp QWORD PTR [edi+ecx*8+0x10]
fwait
mov edx,DWORD PTR [edi+ecx*8-0x12c]
mov DWORD PTR [edi+ecx*8-0x12c],edx
lea edx,[edi+ecx*8-0x12c]
add edx,DWORD PTR [edi+ecx*8-0x12c]
sub edx,DWORD PTR [edi+ecx*8-0x12c]
cmp edx,DWORD PTR [edi+ecx*8-0x12c]
imul edx,DWORD PTR [edi+ecx*8-0x12c]
into
push DWORD PTR [edi+ecx*8-0x12c]
jmp DWORD PTR [edi+ecx*8-0x12c]
mov DWORD PTR [edi+ecx*8-0x12c],0x12345
fild DWORD PTR [edi+ecx*8-0x12c]
fwait
fld QWORD PTR [edi+ecx*8-0x12c]
fwait
fstp QWORD PTR [edi+ecx*8-0x12c]
fwait
mov edx,DWORD PTR [edi+ebp*1]
mov DWORD PTR [edi+ebp*1],edx
lea edx,[edi+ebp*1]
add edx,DWORD PTR [edi+ebp*1]
sub edx,DWORD PTR [edi+ebp*1]
cmp edx,DWORD PTR [edi+ebp*1]
imul edx,DWORD PTR [edi+ebp*1]
into
push DWORD PTR [edi+ebp*1]
jmp DWORD PTR [edi+ebp*1]
mov DWORD PTR [edi+ebp*1],0x12345
fild DWORD PTR [edi+ebp*1]
fwait
fld QWORD PTR [edi+ebp*1]
fwait
fstp QWORD PTR [edi+ebp*1]
fwait
mov edx,DWORD PTR [edi+ebp*1+0x10]
mov DWORD PTR [edi+ebp*1+0x10],edx
lea edx,[edi+ebp*1+0x10]
add edx,DWORD PTR [edi+ebp*1+0x10]
sub edx,DWORD PTR [edi+ebp*1+0x10]
cmp edx,DWORD PTR [edi+ebp*1+0x10]
imul edx,DWORD PTR [edi+ebp*1+0x10]
into
push DWORD PTR [edi+ebp*1+0x10]
jmp DWORD PTR [edi+ebp*1+0x10]
mov DWORD PTR [edi+ebp*1+0x10],0x12345
fild DWORD PTR [edi+ebp*1+0x10]
fwait
fld QWORD PTR [edi+ebp*1+0x10]
fwait
fstp QWORD PTR [edi+ebp*1+0x10]
fwait
mov edx,DWORD PTR [edi+ebp*1-0x12c]
mov DWORD PTR [edi+ebp*1-0x12c],edx
lea edx,[edi+ebp*1-0x12c]
add edx,DWORD PTR [edi+ebp*1-0x12c]
sub edx,DWORD PTR [edi+ebp*1-0x12c]
cmp edx,DWORD PTR [edi+ebp*1-0x12c]
imul edx,DWORD PTR [edi+ebp*1-0x12c]
into
push DWORD PTR [edi+ebp*1-0x12c]
jmp DWORD PTR [edi+ebp*1-0x12c]
mov DWORD PTR [edi+ebp*1-0x12c],0x12345
fild DWORD PTR [edi+ebp*1-0x12c]
fwait
fld QWORD PTR [edi+ebp*1-0x12c]
fwait
fstp QWORD PTR [edi+ebp*1-0x12c]
fwait
mov edx,DWORD PTR [edi+ebp*2]
mov DWORD PTR [edi+ebp*2],edx
lea edx,[edi+ebp*2]
add edx,DWORD PTR [edi+ebp*2]
sub edx,DWORD PTR [edi+ebp*2]
cmp edx,DWORD PTR [edi+ebp*2]
imul edx,DWORD PTR [edi+ebp*2]
into
push DWORD PTR [edi+ebp*2]
jmp DWORD PTR [edi+ebp*2]
mov DWORD PTR [edi+ebp*2],0x12345
fild DWORD PTR [edi+ebp*2]
fwait
fld QWORD PTR [edi+ebp*2]
fwait
fstp QWORD PTR [edi+ebp*2]
fwait
mov edx,DWORD PTR [edi+ebp*2+0x10]
mov DWORD PTR [edi+ebp*2+0x10],edx
lea edx,[edi+ebp*2+0x10]
add edx,DWORD PTR [edi+ebp*2+0x10]
sub edx,DWORD PTR [edi+ebp*2+0x10]
cmp edx,DWORD PTR [edi+ebp*2+0x10]
imul edx,DWORD PTR [edi+ebp*2+0x10]
into
push DWORD PTR [edi+ebp*2+0x10]
jmp DWORD PTR [edi+ebp*2+0x10]
mov DWORD PTR [edi+ebp*2+0x10],0x12345
fild DWORD PTR [edi+ebp*2+0x10]
fwait
fld QWORD PTR [edi+ebp*2+0x10]
fwait
fstp QWORD PTR [edi+ebp*2+0x10]
fwait
mov edx,DWORD PTR [edi+ebp*2-0x12c]
mov DWORD PTR [edi+ebp*2-0x12c],edx
lea edx,[edi+ebp*2-0x12c]
add edx,DWORD PTR [edi+ebp*2-0x12c]
sub edx,DWORD PTR [edi+ebp*2-0x12c]
cmp edx,DWORD PTR [edi+ebp*2-0x12c]
imul edx,DWORD PTR [edi+ebp*2-0x12c]
into
push DWORD PTR [edi+ebp*2-0x12c]
jmp DWORD PTR [edi+ebp*2-0x12c]
mov DWORD PTR [edi+ebp*2-0x12c],0x12345
fild DWORD PTR [edi+ebp*2-0x12c]
fwait
fld QWORD PTR [edi+ebp*2-0x12c]
fwait
fstp QWORD PTR [edi+ebp*2-0x12c]
fwait
mov edx,DWORD PTR [edi+ebp*4]
mov DWORD PTR [edi+ebp*4],edx
lea edx,[edi+ebp*4]
add edx,DWORD PTR [edi+ebp*4]
sub edx,DWORD PTR [edi+ebp*4]
cmp edx,DWORD PTR [edi+ebp*4]
imul edx,DWORD PTR [edi+ebp*4]
into
push DWORD PTR [edi+ebp*4]
jmp DWORD PTR [edi+ebp*4]
mov DWORD PTR [edi+ebp*4],0x12345
fild DWORD PTR [edi+ebp*4]
fwait
fld QWORD PTR [edi+ebp*4]
fwait
fstp QWORD PTR [edi+ebp*4]
fwait
mov edx,DWORD PTR [edi+ebp*4+0x10]
mov DWORD PTR [edi+ebp*4+0x10],edx
lea edx,[edi+ebp*4+0x10]
add edx,DWORD PTR [edi+ebp*4+0x10]
sub edx,DWORD PTR [edi+ebp*4+0x10]
cmp edx,DWORD PTR [edi+ebp*4+0x10]
imul edx,DWORD PTR [edi+ebp*4+0x10]
into
push DWORD PTR [edi+ebp*4+0x10]
jmp DWORD PTR [edi+ebp*4+0x10]
mov DWORD PTR [edi+ebp*4+0x10],0x12345
fild DWORD PTR [edi+ebp*4+0x10]
fwait
fld QWORD PTR [edi+ebp*4+0x10]
fwait
fstp QWORD PTR [edi+ebp*4+0x10]
fwait
mov edx,DWORD PTR [edi+ebp*4-0x12c]
mov DWORD PTR [edi+ebp*4-0x12c],edx
lea edx,[edi+ebp*4-0x12c]
add edx,DWORD PTR [edi+ebp*4-0x12c]
sub edx,DWORD PTR [edi+ebp*4-0x12c]
cmp edx,DWORD PTR [edi+ebp*4-0x12c]
imul edx,DWORD PTR [edi+ebp*4-0x12c]
into
push DWORD PTR [edi+ebp*4-0x12c]
jmp DWORD PTR [edi+ebp*4-0x12c]
mov DWORD PTR [edi+ebp*4-0x12c],0x12345
fild DWORD PTR [edi+ebp*4-0x12c]
fwait
fld QWORD PTR [edi+ebp*4-0x12c]
fwait
fstp QWORD PTR [edi+ebp*4-0x12c]
fwait
mov edx,DWORD PTR [edi+ebp*8]
mov DWORD PTR [edi+ebp*8],edx
lea edx,[edi+ebp*8]
add edx,DWORD PTR [edi+ebp*8]
sub edx,DWORD PTR [edi+ebp*8]
cmp edx,DWORD PTR [edi+ebp*8]
imul edx,DWORD PTR [edi+ebp*8]
into
push DWORD PTR [edi+ebp*8]
jmp DWORD PTR [edi+ebp*8]
mov DWORD PTR [edi+ebp*8],0x12345
fild DWORD PTR [edi+ebp*8]
fwait
fld QWORD PTR [edi+ebp*8]
fwait
fstp QWORD PTR [edi+ebp*8]
fwait
mov edx,DWORD PTR [edi+ebp*8+0x10]
mov DWORD PTR [edi+ebp*8+0x10],edx
lea edx,[edi+ebp*8+0x10]
add edx,DWORD PTR [edi+ebp*8+0x10]
sub edx,DWORD PTR [edi+ebp*8+0x10]
cmp edx,DWORD PTR [edi+ebp*8+0x10]
imul edx,DWORD PTR [edi+ebp*8+0x10]
into
push DWORD PTR [edi+ebp*8+0x10]
jmp DWORD PTR [edi+ebp*8+0x10]
mov DWORD PTR [edi+ebp*8+0x10],0x12345
fild DWORD PTR [edi+ebp*8+0x10]
fwait
fld QWORD PTR [edi+ebp*8+0x10]
fwait
fstp QWORD PTR [edi+ebp*8+0x10]
fwait
mov edx,DWORD PTR [edi+ebp*8-0x12c]
mov DWORD PTR [edi+ebp*8-0x12c],edx
lea edx,[edi+ebp*8-0x12c]
add edx,DWORD PTR [edi+ebp*8-0x12c]
sub edx,DWORD PTR [edi+ebp*8-0x12c]
cmp edx,DWORD PTR [edi+ebp*8-0x12c]
imul edx,DWORD PTR [edi+ebp*8-0x12c]
into
push DWORD PTR [edi+ebp*8-0x12c]
jmp DWORD PTR [edi+ebp*8-0x12c]
mov DWORD PTR [edi+ebp*8-0x12c],0x12345
fild DWORD PTR [edi+ebp*8-0x12c]
fwait
fld QWORD PTR [edi+ebp*8-0x12c]
fwait
fstp QWORD PTR [edi+ebp*8-0x12c]
fwait
mov edx,DWORD PTR [edi+esi*1]
mov DWORD PTR [edi+esi*1],edx
lea edx,[edi+esi*1]
add edx,DWORD PTR [edi+esi*1]
sub edx,DWORD PTR [edi+esi*1]
cmp edx,DWORD PTR [edi+esi*1]
imul edx,DWORD PTR [edi+esi*1]
into
push DWORD PTR [edi+esi*1]
jmp DWORD PTR [edi+esi*1]
mov DWORD PTR [edi+esi*1],0x12345
fild DWORD PTR [edi+esi*1]
fwait
fld QWORD PTR [edi+esi*1]
fwait
fstp QWORD PTR [edi+esi*1]
fwait
mov edx,DWORD PTR [edi+esi*1+0x10]
mov DWORD PTR [edi+esi*1+0x10],edx
lea edx,[edi+esi*1+0x10]
add edx,DWORD PTR [edi+esi*1+0x10]
sub edx,DWORD PTR [edi+esi*1+0x10]
cmp edx,DWORD PTR [edi+esi*1+0x10]
imul edx,DWORD PTR [edi+esi*1+0x10]
into
push DWORD PTR [edi+esi*1+0x10]
jmp DWORD PTR [edi+esi*1+0x10]
mov DWORD PTR [edi+esi*1+0x10],0x12345
fild DWORD PTR [edi+esi*1+0x10]
fwait
fld QWORD PTR [edi+esi*1+0x10]
fwait
fstp QWORD PTR [edi+esi*1+0x10]
fwait
mov edx,DWORD PTR [edi+esi*1-0x12c]
mov DWORD PTR [edi+esi*1-0x12c],edx
lea edx,[edi+esi*1-0x12c]
add edx,DWORD PTR [edi+esi*1-0x12c]
sub edx,DWORD PTR [edi+esi*1-0x12c]
cmp edx,DWORD PTR [edi+esi*1-0x12c]
imul edx,DWORD PTR [edi+esi*1-0x12c]
into
push DWORD PTR [edi+esi*1-0x12c]
jmp DWORD PTR [edi+esi*1-0x12c]
mov DWORD PTR [edi+esi*1-0x12c],0x12345
fild DWORD PTR [edi+esi*1-0x12c]
fwait
fld QWORD PTR [edi+esi*1-0x12c]
fwait
fstp QWORD PTR [edi+esi*1-0x12c]
fwait
mov edx,DWORD PTR [edi+esi*2]
mov DWORD PTR [edi+esi*2],edx
lea edx,[edi+esi*2]
add edx,DWORD PTR [edi+esi*2]
sub edx,DWORD PTR [edi+esi*2]
cmp edx,DWORD PTR [edi+esi*2]
imul edx,DWORD PTR [edi+esi*2]
into
push DWORD PTR [edi+esi*2]
jmp DWORD PTR [edi+esi*2]
mov DWORD PTR [edi+esi*2],0x12345
fild DWORD PTR [edi+esi*2]
fwait
fld QWORD PTR [edi+esi*2]
fwait
fstp QWORD PTR [edi+esi*2]
fwait
mov edx,DWORD PTR [edi+esi*2+0x10]
mov DWORD PTR [edi+esi*2+0x10],edx
lea edx,[edi+esi*2+0x10]
add edx,DWORD PTR [edi+esi*2+0x10]
sub edx,DWORD PTR [edi+esi*2+0x10]
cmp edx,DWORD PTR [edi+esi*2+0x10]
imul edx,DWORD PTR [edi+esi*2+0x10]
into
push DWORD PTR [edi+esi*2+0x10]
jmp DWORD PTR [edi+esi*2+0x10]
mov DWORD PTR [edi+esi*2+0x10],0x12345
fild DWORD PTR [edi+esi*2+0x10]
fwait
fld QWORD PTR [edi+esi*2+0x10]
fwait
fstp QWORD PTR [edi+esi*2+0x10]
fwait
mov edx,DWORD PTR [edi+esi*2-0x12c]
mov DWORD PTR [edi+esi*2-0x12c],edx
lea edx,[edi+esi*2-0x12c]
add edx,DWORD PTR [edi+esi*2-0x12c]
sub edx,DWORD PTR [edi+esi*2-0x12c]
cmp edx,DWORD PTR [edi+esi*2-0x12c]
imul edx,DWORD PTR [edi+esi*2-0x12c]
into
push DWORD PTR [edi+esi*2-0x12c]
jmp DWORD PTR [edi+esi*2-0x12c]
mov DWORD PTR [edi+esi*2-0x12c],0x12345
fild DWORD PTR [edi+esi*2-0x12c]
fwait
fld QWORD PTR [edi+esi*2-0x12c]
fwait
fstp QWORD PTR [edi+esi*2-0x12c]
fwait
mov edx,DWORD PTR [edi+esi*4]
mov DWORD PTR [edi+esi*4],edx
lea edx,[edi+esi*4]
add edx,DWORD PTR [edi+esi*4]
sub edx,DWORD PTR [edi+esi*4]
cmp edx,DWORD PTR [edi+esi*4]
imul edx,DWORD PTR [edi+esi*4]
into
push DWORD PTR [edi+esi*4]
jmp DWORD PTR [edi+esi*4]
mov DWORD PTR [edi+esi*4],0x12345
fild DWORD PTR [edi+esi*4]
fwait
fld QWORD PTR [edi+esi*4]
fwait
fstp QWORD PTR [edi+esi*4]
fwait
mov edx,DWORD PTR [edi+esi*4+0x10]
mov DWORD PTR [edi+esi*4+0x10],edx
lea edx,[edi+esi*4+0x10]
add edx,DWORD PTR [edi+esi*4+0x10]
sub edx,DWORD PTR [edi+esi*4+0x10]
cmp edx,DWORD PTR [edi+esi*4+0x10]
imul edx,DWORD PTR [edi+esi*4+0x10]
into
push DWORD PTR [edi+esi*4+0x10]
jmp DWORD PTR [edi+esi*4+0x10]
mov DWORD PTR [edi+esi*4+0x10],0x12345
fild DWORD PTR [edi+esi*4+0x10]
fwait
fld QWORD PTR [edi+esi*4+0x10]
fwait
fstp QWORD PTR [edi+esi*4+0x10]
fwait
mov edx,DWORD PTR [edi+esi*4-0x12c]
mov DWORD PTR [edi+esi*4-0x12c],edx
lea edx,[edi+esi*4-0x12c]
add edx,DWORD PTR [edi+esi*4-0x12c]
sub edx,DWORD PTR [edi+esi*4-0x12c]
cmp edx,DWORD PTR [edi+esi*4-0x12c]
imul edx,DWORD PTR [edi+esi*4-0x12c]
into
push DWORD PTR [edi+esi*4-0x12c]
jmp DWORD PTR [edi+esi*4-0x12c]
mov DWORD PTR [edi+esi*4-0x12c],0x12345
fild DWORD PTR [edi+esi*4-0x12c]
fwait
fld QWORD PTR [edi+esi*4-0x12c]
fwait
fstp QWORD PTR [edi+esi*4-0x12c]
fwait
mov edx,DWORD PTR [edi+esi*8]
mov DWORD PTR [edi+esi*8],edx
lea edx,[edi+esi*8]
add edx,DWORD PTR [edi+esi*8]
sub edx,DWORD PTR [edi+esi*8]
cmp edx,DWORD PTR [edi+esi*8]
imul edx,DWORD PTR [edi+esi*8]
into
push DWORD PTR [edi+esi*8]
jmp DWORD PTR [edi+esi*8]
mov DWORD PTR [edi+esi*8],0x12345
fild DWORD PTR [edi+esi*8]
fwait
fld QWORD PTR [edi+esi*8]
fwait
fstp QWORD PTR [edi+esi*8]
fwait
mov edx,DWORD PTR [edi+esi*8+0x10]
mov DWORD PTR [edi+esi*8+0x10],edx
lea edx,[edi+esi*8+0x10]
add edx,DWORD PTR [edi+esi*8+0x10]
sub edx,DWORD PTR [edi+esi*8+0x10]
cmp edx,DWORD PTR [edi+esi*8+0x10]
imul edx,DWORD PTR [edi+esi*8+0x10]
into
push DWORD PTR [edi+esi*8+0x10]
jmp DWORD PTR [edi+esi*8+0x10]
mov DWORD PTR [edi+esi*8+0x10],0x12345
fild DWORD PTR [edi+esi*8+0x10]
fwait
fld QWORD PTR [edi+esi*8+0x10]
fwait
fstp QWORD PTR [edi+esi*8+0x10]
fwait
mov edx,DWORD PTR [edi+esi*8-0x12c]
mov DWORD PTR [edi+esi*8-0x12c],edx
lea edx,[edi+esi*8-0x12c]
add edx,DWORD PTR [edi+esi*8-0x12c]
sub edx,DWORD PTR [edi+esi*8-0x12c]
cmp edx,DWORD PTR [edi+esi*8-0x12c]
imul edx,DWORD PTR [edi+esi*8-0x12c]
into
push DWORD PTR [edi+esi*8-0x12c]
jmp DWORD PTR [edi+esi*8-0x12c]
mov DWORD PTR [edi+esi*8-0x12c],0x12345
fild DWORD PTR [edi+esi*8-0x12c]
fwait
fld QWORD PTR [edi+esi*8-0x12c]
fwait
fstp QWORD PTR [edi+esi*8-0x12c]
fwait
mov edx,DWORD PTR [edi+eax*1]
mov DWORD PTR [edi+eax*1],edx
lea edx,[edi+eax*1]
add edx,DWORD PTR [edi+eax*1]
sub edx,DWORD PTR [edi+eax*1]
cmp edx,DWORD PTR [edi+eax*1]
imul edx,DWORD PTR [edi+eax*1]
into
push DWORD PTR [edi+eax*1]
jmp DWORD PTR [edi+eax*1]
mov DWORD PTR [edi+eax*1],0x12345
fild DWORD PTR [edi+eax*1]
fwait
fld QWORD PTR [edi+eax*1]
fwait
fstp QWORD PTR [edi+eax*1]
fwait
mov edx,DWORD PTR [edi+eax*1+0x10]
mov DWORD PTR [edi+eax*1+0x10],edx
lea edx,[edi+eax*1+0x10]
add edx,DWORD PTR [edi+eax*1+0x10]
sub edx,DWORD PTR [edi+eax*1+0x10]
cmp edx,DWORD PTR [edi+eax*1+0x10]
imul edx,DWORD PTR [edi+eax*1+0x10]
into
push DWORD PTR [edi+eax*1+0x10]
jmp DWORD PTR [edi+eax*1+0x10]
mov DWORD PTR [edi+eax*1+0x10],0x12345
fild DWORD PTR [edi+eax*1+0x10]
fwait
fld QWORD PTR [edi+eax*1+0x10]
fwait
fstp QWORD PTR [edi+eax*1+0x10]
fwait
mov edx,DWORD PTR [edi+eax*1-0x12c]
mov DWORD PTR [edi+eax*1-0x12c],edx
lea edx,[edi+eax*1-0x12c]
add edx,DWORD PTR [edi+eax*1-0x12c]
sub edx,DWORD PTR [edi+eax*1-0x12c]
cmp edx,DWORD PTR [edi+eax*1-0x12c]
imul edx,DWORD PTR [edi+eax*1-0x12c]
into
push DWORD PTR [edi+eax*1-0x12c]
jmp DWORD PTR [edi+eax*1-0x12c]
mov DWORD PTR [edi+eax*1-0x12c],0x12345
fild DWORD PTR [edi+eax*1-0x12c]
fwait
fld QWORD PTR [edi+eax*1-0x12c]
fwait
fstp QWORD PTR [edi+eax*1-0x12c]
fwait
mov edx,DWORD PTR [edi+eax*2]
mov DWORD PTR [edi+eax*2],edx
lea edx,[edi+eax*2]
add edx,DWORD PTR [edi+eax*2]
sub edx,DWORD PTR [edi+eax*2]
cmp edx,DWORD PTR [edi+eax*2]
imul edx,DWORD PTR [edi+eax*2]
into
push DWORD PTR [edi+eax*2]
jmp DWORD PTR [edi+eax*2]
mov DWORD PTR [edi+eax*2],0x12345
fild DWORD PTR [edi+eax*2]
fwait
fld QWORD PTR [edi+eax*2]
fwait
fstp QWORD PTR [edi+eax*2]
fwait
mov edx,DWORD PTR [edi+eax*2+0x10]
mov DWORD PTR [edi+eax*2+0x10],edx
lea edx,[edi+eax*2+0x10]
add edx,DWORD PTR [edi+eax*2+0x10]
sub edx,DWORD PTR [edi+eax*2+0x10]
cmp edx,DWORD PTR [edi+eax*2+0x10]
imul edx,DWORD PTR [edi+eax*2+0x10]
into
push DWORD PTR [edi+eax*2+0x10]
jmp DWORD PTR [edi+eax*2+0x10]
mov DWORD PTR [edi+eax*2+0x10],0x12345
fild DWORD PTR [edi+eax*2+0x10]
fwait
fld QWORD PTR [edi+eax*2+0x10]
fwait
fstp QWORD PTR [edi+eax*2+0x10]
fwait
mov edx,DWORD PTR [edi+eax*2-0x12c]
mov DWORD PTR [edi+eax*2-0x12c],edx
lea edx,[edi+eax*2-0x12c]
add edx,DWORD PTR [edi+eax*2-0x12c]
sub edx,DWORD PTR [edi+eax*2-0x12c]
cmp edx,DWORD PTR [edi+eax*2-0x12c]
imul edx,DWORD PTR [edi+eax*2-0x12c]
into
push DWORD PTR [edi+eax*2-0x12c]
jmp DWORD PTR [edi+eax*2-0x12c]
mov DWORD PTR [edi+eax*2-0x12c],0x12345
fild DWORD PTR [edi+eax*2-0x12c]
fwait
fld QWORD PTR [edi+eax*2-0x12c]
fwait
fstp QWORD PTR [edi+eax*2-0x12c]
fwait
mov edx,DWORD PTR [edi+eax*4]
mov DWORD PTR [edi+eax*4],edx
lea edx,[edi+eax*4]
add edx,DWORD PTR [edi+eax*4]
sub edx,DWORD PTR [edi+eax*4]
cmp edx,DWORD PTR [edi+eax*4]
imul edx,DWORD PTR [edi+eax*4]
into
push DWORD PTR [edi+eax*4]
jmp DWORD PTR [edi+eax*4]
mov DWORD PTR [edi+eax*4],0x12345
fild DWORD PTR [edi+eax*4]
fwait
fld QWORD PTR [edi+eax*4]
fwait
fstp QWORD PTR [edi+eax*4]
fwait
mov edx,DWORD PTR [edi+eax*4+0x10]
mov DWORD PTR [edi+eax*4+0x10],edx
lea edx,[edi+eax*4+0x10]
add edx,DWORD PTR [edi+eax*4+0x10]
sub edx,DWORD PTR [edi+eax*4+0x10]
cmp edx,DWORD PTR [edi+eax*4+0x10]
imul edx,DWORD PTR [edi+eax*4+0x10]
into
push DWORD PTR [edi+eax*4+0x10]
jmp DWORD PTR [edi+eax*4+0x10]
mov DWORD PTR [edi+eax*4+0x10],0x12345
fild DWORD PTR [edi+eax*4+0x10]
fwait
fld QWORD PTR [edi+eax*4+0x10]
fwait
fstp QWORD PTR [edi+eax*4+0x10]
fwait
mov edx,DWORD PTR [edi+eax*4-0x12c]
mov DWORD PTR [edi+eax*4-0x12c],edx
lea edx,[edi+eax*4-0x12c]
add edx,DWORD PTR [edi+eax*4-0x12c]
sub edx,DWORD PTR [edi+eax*4-0x12c]
cmp edx,DWORD PTR [edi+eax*4-0x12c]
imul edx,DWORD PTR [edi+eax*4-0x12c]
into
push DWORD PTR [edi+eax*4-0x12c]
jmp DWORD PTR [edi+eax*4-0x12c]
mov DWORD PTR [edi+eax*4-0x12c],0x12345
fild DWORD PTR [edi+eax*4-0x12c]
fwait
fld QWORD PTR [edi+eax*4-0x12c]
fwait
fstp QWORD PTR [edi+eax*4-0x12c]
fwait
mov edx,DWORD PTR [edi+eax*8]
mov DWORD PTR [edi+eax*8],edx
lea edx,[edi+eax*8]
add edx,DWORD PTR [edi+eax*8]
sub edx,DWORD PTR [edi+eax*8]
cmp edx,DWORD PTR [edi+eax*8]
imul edx,DWORD PTR [edi+eax*8]
into
push DWORD PTR [edi+eax*8]
jmp DWORD PTR [edi+eax*8]
mov DWORD PTR [edi+eax*8],0x12345
fild DWORD PTR [edi+eax*8]
fwait
fld QWORD PTR [edi+eax*8]
fwait
fstp QWORD PTR [edi+eax*8]
fwait
mov edx,DWORD PTR [edi+eax*8+0x10]
mov DWORD PTR [edi+eax*8+0x10],edx
lea edx,[edi+eax*8+0x10]
add edx,DWORD PTR [edi+eax*8+0x10]
sub edx,DWORD PTR [edi+eax*8+0x10]
cmp edx,DWORD PTR [edi+eax*8+0x10]
imul edx,DWORD PTR [edi+eax*8+0x10]
into
push DWORD PTR [edi+eax*8+0x10]
jmp DWORD PTR [edi+eax*8+0x10]
mov DWORD PTR [edi+eax*8+0x10],0x12345
fild DWORD PTR [edi+eax*8+0x10]
fwait
fld QWORD PTR [edi+eax*8+0x10]
fwait
fstp QWORD PTR [edi+eax*8+0x10]
fwait
mov edx,DWORD PTR [edi+eax*8-0x12c]
mov DWORD PTR [edi+eax*8-0x12c],edx
lea edx,[edi+eax*8-0x12c]
add edx,DWORD PTR [edi+eax*8-0x12c]
sub edx,DWORD PTR [edi+eax*8-0x12c]
cmp edx,DWORD PTR [edi+eax*8-0x12c]
imul edx,DWORD PTR [edi+eax*8-0x12c]
into
push DWORD PTR [edi+eax*8-0x12c]
jmp DWORD PTR [edi+eax*8-0x12c]
mov DWORD PTR [edi+eax*8-0x12c],0x12345
fild DWORD PTR [edi+eax*8-0x12c]
fwait
fld QWORD PTR [edi+eax*8-0x12c]
fwait
fstp QWORD PTR [edi+eax*8-0x12c]
fwait
mov edx,DWORD PTR ds:0x40
mov DWORD PTR ds:0x40,edx
lea edx,ds:0x40
add edx,DWORD PTR ds:0x40
sub edx,DWORD PTR ds:0x40
cmp edx,DWORD PTR ds:0x40
imul edx,DWORD PTR ds:0x40
into
push DWORD PTR ds:0x40
jmp DWORD PTR ds:0x40
mov DWORD PTR ds:0x40,0x12345
fild DWORD PTR ds:0x40
fwait
fld QWORD PTR ds:0x40
fwait
fstp QWORD PTR ds:0x40
fwait
{disp32} mov edx,DWORD PTR [ecx+0x40]
{disp32} mov DWORD PTR [ecx+0x40],edx
{disp32} lea edx,[ecx+0x40]
{disp32} add edx,DWORD PTR [ecx+0x40]
{disp32} sub edx,DWORD PTR [ecx+0x40]
{disp32} cmp edx,DWORD PTR [ecx+0x40]
{disp32} imul edx,DWORD PTR [ecx+0x40]
into
{disp32} push DWORD PTR [ecx+0x40]
{disp32} jmp DWORD PTR [ecx+0x40]
{disp32} mov DWORD PTR [ecx+0x40],0x12345
{disp32} fild DWORD PTR [ecx+0x40]
fwait
{disp32} fld QWORD PTR [ecx+0x40]
fwait
{disp32} fstp QWORD PTR [ecx+0x40]
fwait
mov edx,DWORD PTR [eax*4+0x40]
mov DWORD PTR [eax*4+0x40],edx
lea edx,[eax*4+0x40]
add edx,DWORD PTR [eax*4+0x40]
sub edx,DWORD PTR [eax*4+0x40]
cmp edx,DWORD PTR [eax*4+0x40]
imul edx,DWORD PTR [eax*4+0x40]
into
push DWORD PTR [eax*4+0x40]
jmp DWORD PTR [eax*4+0x40]
mov DWORD PTR [eax*4+0x40],0x12345
fild DWORD PTR [eax*4+0x40]
fwait
fld QWORD PTR [eax*4+0x40]
fwait
fstp QWORD PTR [eax*4+0x40]
fwait
{disp32} mov edx,DWORD PTR [edi+edx*2+0x40]
{disp32} mov DWORD PTR [edi+edx*2+0x40],edx
{disp32} lea edx,[edi+edx*2+0x40]
{disp32} add edx,DWORD PTR [edi+edx*2+0x40]
{disp32} sub edx,DWORD PTR [edi+edx*2+0x40]
{disp32} cmp edx,DWORD PTR [edi+edx*2+0x40]
{disp32} imul edx,DWORD PTR [edi+edx*2+0x40]
into
{disp32} push DWORD PTR [edi+edx*2+0x40]
{disp32} jmp DWORD PTR [edi+edx*2+0x40]
{disp32} mov DWORD PTR [edi+edx*2+0x40],0x12345
{disp32} fild DWORD PTR [edi+edx*2+0x40]
fwait
{disp32} fld QWORD PTR [edi+edx*2+0x40]
fwait
{disp32} fstp QWORD PTR [edi+edx*2+0x40]
fwait
mov edx,DWORD PTR ds:0x0
mov DWORD PTR ds:0x0,edx
lea edx,ds:0x0
add edx,DWORD PTR ds:0x0
sub edx,DWORD PTR ds:0x0
cmp edx,DWORD PTR ds:0x0
imul edx,DWORD PTR ds:0x0
into
push DWORD PTR ds:0x0
jmp DWORD PTR ds:0x0
mov DWORD PTR ds:0x0,0x12345
fild DWORD PTR ds:0x0
fwait
fld QWORD PTR ds:0x0
fwait
fstp QWORD PTR ds:0x0
fwait
{disp32} mov edx,DWORD PTR [ecx+0x0]
{disp32} mov DWORD PTR [ecx+0x0],edx
{disp32} lea edx,[ecx+0x0]
{disp32} add edx,DWORD PTR [ecx+0x0]
{disp32} sub edx,DWORD PTR [ecx+0x0]
{disp32} cmp edx,DWORD PTR [ecx+0x0]
{disp32} imul edx,DWORD PTR [ecx+0x0]
into
{disp32} push DWORD PTR [ecx+0x0]
{disp32} jmp DWORD PTR [ecx+0x0]
{disp32} mov DWORD PTR [ecx+0x0],0x12345
{disp32} fild DWORD PTR [ecx+0x0]
fwait
{disp32} fld QWORD PTR [ecx+0x0]
fwait
{disp32} fstp QWORD PTR [ecx+0x0]
fwait
mov edx,DWORD PTR [eax*4+0x0]
mov DWORD PTR [eax*4+0x0],edx
lea edx,[eax*4+0x0]
add edx,DWORD PTR [eax*4+0x0]
sub edx,DWORD PTR [eax*4+0x0]
cmp edx,DWORD PTR [eax*4+0x0]
imul edx,DWORD PTR [eax*4+0x0]
into
push DWORD PTR [eax*4+0x0]
jmp DWORD PTR [eax*4+0x0]
mov DWORD PTR [eax*4+0x0],0x12345
fild DWORD PTR [eax*4+0x0]
fwait
fld QWORD PTR [eax*4+0x0]
fwait
fstp QWORD PTR [eax*4+0x0]
fwait
{disp32} mov edx,DWORD PTR [edi+edx*2+0x0]
{disp32} mov DWORD PTR [edi+edx*2+0x0],edx
{disp32} lea edx,[edi+edx*2+0x0]
{disp32} add edx,DWORD PTR [edi+edx*2+0x0]
{disp32} sub edx,DWORD PTR [edi+edx*2+0x0]
{disp32} cmp edx,DWORD PTR [edi+edx*2+0x0]
{disp32} imul edx,DWORD PTR [edi+edx*2+0x0]
into
{disp32} push DWORD PTR [edi+edx*2+0x0]
{disp32} jmp DWORD PTR [edi+edx*2+0x0]
{disp32} mov DWORD PTR [edi+edx*2+0x0],0x12345
{disp32} fild DWORD PTR [edi+edx*2+0x0]
fwait
{disp32} fld QWORD PTR [edi+edx*2+0x0]
fwait
{disp32} fstp QWORD PTR [edi+edx*2+0x0]
fwait
ret
ret 0xc
cdq
into
call DWORD PTR ds:0x0
fcompp
fwait
fchs
fwait
fldz
fwait
fld1
fwait
fmulp st(1),st
fwait
faddp st(1),st
fwait
fdivp st(1),st
fwait
fsubp st(1),st
fwait
fnstsw ax
sahf
{disp8} jae .+2
{disp8} jae .+7
{disp8} jae .+0
{disp8} jae .+129
{disp8} jae .+-126
{disp32} jae .+6
{disp32} jae .+262
{disp32} jae .+0
{disp32} jae .+100006
{disp8} ja .+2
{disp8} ja .+7
{disp8} ja .+0
{disp8} ja .+129
{disp8} ja .+-126
{disp32} ja .+6
{disp32} ja .+262
{disp32} ja .+0
{disp32} ja .+100006
{disp8} jbe .+2
{disp8} jbe .+7
{disp8} jbe .+0
{disp8} jbe .+129
{disp8} jbe .+-126
{disp32} jbe .+6
{disp32} jbe .+262
{disp32} jbe .+0
{disp32} jbe .+100006
{disp8} jb .+2
{disp8} jb .+7
{disp8} jb .+0
{disp8} jb .+129
{disp8} jb .+-126
{disp32} jb .+6
{disp32} jb .+262
{disp32} jb .+0
{disp32} jb .+100006
{disp8} jge .+2
{disp8} jge .+7
{disp8} jge .+0
{disp8} jge .+129
{disp8} jge .+-126
{disp32} jge .+6
{disp32} jge .+262
{disp32} jge .+0
{disp32} jge .+100006
{disp8} jg .+2
{disp8} jg .+7
{disp8} jg .+0
{disp8} jg .+129
{disp8} jg .+-126
{disp32} jg .+6
{disp32} jg .+262
{disp32} jg .+0
{disp32} jg .+100006
{disp8} jle .+2
{disp8} jle .+7
{disp8} jle .+0
{disp8} jle .+129
{disp8} jle .+-126
{disp32} jle .+6
{disp32} jle .+262
{disp32} jle .+0
{disp32} jle .+100006
{disp8} jl .+2
{disp8} jl .+7
{disp8} jl .+0
{disp8} jl .+129
{disp8} jl .+-126
{disp32} jl .+6
{disp32} jl .+262
{disp32} jl .+0
{disp32} jl .+100006
{disp8} je .+2
{disp8} je .+7
{disp8} je .+0
{disp8} je .+129
{disp8} je .+-126
{disp32} je .+6
{disp32} je .+262
{disp32} je .+0
{disp32} je .+100006
{disp8} jne .+2
{disp8} jne .+7
{disp8} jne .+0
{disp8} jne .+129
{disp8} jne .+-126
{disp32} jne .+6
{disp32} jne .+262
{disp32} jne .+0
{disp32} jne .+100006
{disp8} jmp .+2
{disp8} jmp .+7
{disp8} jmp .+0
{disp8} jmp .+129
{disp8} jmp .+-126
{disp32} jmp .+5
{disp32} jmp .+261
{disp32} jmp .+-1
{disp32} jmp .+100005

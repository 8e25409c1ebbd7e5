#pragma once

// The doubly linked chains behind the video object and video surface
// registries: nodes with pNext and pPrev, kept from head to tail in the order
// they were added, each naming its entry by an id.

template <typename Node, typename Id> Node* FindNodeById(Node* pHead, Id Node::*pmId, Id id)
{
    for (Node* pNode = pHead; pNode; pNode = pNode->pNext)
    {
        if (pNode->*pmId == id)
        {
            return pNode;
        }
    }
    return nullptr;
}

// The node's pPrev must already name the old tail.
template <typename Node> void AppendNode(Node*& pHead, Node*& pTail, Node* pNode)
{
    (pTail ? pTail->pNext : pHead) = pNode;
    pTail = pNode;
}

template <typename Node> void UnlinkNode(Node*& pHead, Node*& pTail, Node* pNode)
{
    (pNode->pPrev ? pNode->pPrev->pNext : pHead) = pNode->pNext;
    (pNode->pNext ? pNode->pNext->pPrev : pTail) = pNode->pPrev;
}

// Hands every node's entry to release, then deletes the nodes and empties the
// chain.
template <typename Node, typename Release>
void DeleteAllNodes(Node*& pHead, Node*& pTail, Release release)
{
    Node* pNode = pHead;
    while (pNode)
    {
        Node* pNext = pNode->pNext;
        release(pNode);
        delete pNode;
        pNode = pNext;
    }
    pHead = pTail = nullptr;
}
